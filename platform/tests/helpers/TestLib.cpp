// A shared object for the library-loading tests.
extern "C" {

__attribute__((visibility("default"))) int TestLibAdd(int a, int b) { return a + b; }

__attribute__((visibility("default"))) const char *TestLibName() { return "TestLib"; }

}
