// The page's analysis from the native build, for the WebAssembly module to
// be compared with: reads requests from standard input, each four fields
// ended by a NUL byte (the answers, the settings, the file's name and its
// text), and writes each request's analysis as one line of JSON.
//
//   analysis_reference < REQUESTS
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis_json.h"
#include "design_json.h"
#include "gamma_match/tune/files/antenna_file.h"

int main() {
  std::ios::sync_with_stdio(false);
  const std::string input{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(input.substr(start, end - start));
  }
  if (fields.size() % 4 != 0 || start != input.size()) {
    std::cerr << "analysis_reference: the requests are not whole\n";
    return 2;
  }
  for (std::size_t i = 0; i < fields.size(); i += 4) {
    const bool has_file = !fields[i + 2].empty() || !fields[i + 3].empty();
    const gamma_match::tune::AntennaLoad load =
        has_file ? gamma_match::tune::load_antenna_text(fields[i + 2], fields[i + 3])
                 : gamma_match::tune::AntennaLoad();
    std::cout << gamma_match::web::analysis_json(gamma_match::web::split_answers(fields[i]),
                                                 fields[i + 1],
                                                 {fields[i + 2], has_file ? &load : nullptr})
              << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
