// The program's parts: every factory of the frame's services and every view kind of the
// page's view factory that the terminal runs with. The program calls InstallProgramServices
// before the entry and ReleaseProgramServices after it; the tests that run the whole
// program in-process do the same.
#pragma once

void InstallProgramServices();
// Frees what the parts keep program-wide once the entry has returned.
void ReleaseProgramServices();
