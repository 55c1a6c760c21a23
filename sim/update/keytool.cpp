// updatekey: the key tool of the update package.
//
//   updatekey genkey PRIVATE.pem PUBLIC.pem   a fresh Ed25519 pair (the private key 0600,
//                                             never over an existing file)
//   updatekey sign PRIVATE.pem IN OUT         OUT = IN with the signature trailer that the
//                                             update loader checks
// The public key goes into the program folder as "UpdateKey.pem".
#include <cstdio>
#include <string>

#include "sim/update/UpdateKey.h"

int main(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  std::string error;
  if (command == "genkey" && argc == 4) {
    if (!sim::update::WriteKeyPair(argv[2], argv[3], &error)) {
      std::fprintf(stderr, "updatekey: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "sign" && argc == 5) {
    if (!sim::update::SignFile(argv[3], argv[4], argv[2], &error)) {
      std::fprintf(stderr, "updatekey: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: updatekey genkey PRIVATE.pem PUBLIC.pem\n       updatekey sign PRIVATE.pem IN OUT\n");
  return 2;
}
