// acctbridge_client host port line: sends the line (a line feed added) as the account
// library does and prints the answer line. Exit status 0 answered, 1 the connection ended
// without an answer, 2 no connection. Tests start it as a process other than their own.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/acctbridge/LineExchange.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: acctbridge_client host port line\n");
    return 3;
  }
  std::string answer;
  switch (acctbridge::ExchangeLine(argv[1], std::atoi(argv[2]), std::string(argv[3]) + "\n", &answer)) {
    case acctbridge::ExchangeResult::Answered:
      std::printf("%s\n", answer.c_str());
      return 0;
    case acctbridge::ExchangeResult::NoAnswer:
      return 1;
    case acctbridge::ExchangeResult::NoConnection:
      return 2;
  }
  return 3;
}
