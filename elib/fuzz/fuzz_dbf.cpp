// libFuzzer target for the dBase table reader: a table of any bytes opened (kept open or
// read whole), its fields listed, every record visited and the located-record search run.
//
// Input: byte 0 chooses how the table is opened; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "elib/TDbfTable.h"
#include "sim/DbfFixture.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_native;
std::string g_path;

void Seeds(fuzz::Seeds &seeds) {
  sim::TableSpec t;
  t.fields = {{"IDS", 'N', 4}, {"BROKERNAME", 'C', 20}, {"ADDRESS", 'C', 30}};
  t.records = {{"10", "示例期货", "127.0.0.1"}, {"20", "Second Broker", "localhost"}, {"30", "Third", ""}};
  std::vector<uint8_t> b{0};
  const std::vector<uint8_t> bytes = t.Bytes();
  b.insert(b.end(), bytes.begin(), bytes.end());
  seeds.Add("brokers", b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  const std::string folder = fuzz::ScratchFolder("dbf");
  if (folder.empty()) return 1;
  g_native = folder + "/Brokerlist.dbf";
  g_path = platform::WindowsPathFromNative(g_native);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if (!fuzz::WriteFile(g_native, data + 1, size - 1)) return 0;
  TDbfTable table(g_path.c_str());
  if (!table.Open((data[0] & 1) != 0)) return 0;
  for (int i = 0; i < table.FieldCount(); ++i) table.Field(i);
  const int records = table.RecordCount() < 64 ? table.RecordCount() : 64;
  for (int r = -1; r <= records; ++r) {
    table.GoTo(r);
    table.GetFieldText("IDS");
    table.GetFieldText("BrokerName");
  }
  table.LocateAbove("IDS", data[0] >> 1);
  table.FieldIndex("ADDRESS");
  table.Close();
  return 0;
}
