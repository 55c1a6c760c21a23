// The E-library's chief header: everything the program's own class library offers.
#pragma once
