/*
 * A googletest fixture that gives each test its own folder: SetUp makes it, the helpers build
 * paths and move whole files in binary mode, so bytes stay unchanged, and TearDown removes it.
 */
#include "support/scratch_dir.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gamma_match::testing {

void ScratchDir::SetUp() {
  char pattern[] = "/tmp/gamma_match_test_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  char resolved[PATH_MAX];
  ASSERT_NE(::realpath(pattern, resolved), nullptr);
  dir_ = resolved;
}

void ScratchDir::TearDown() {
  std::error_code ignored;
  // dir_ is empty when SetUp failed, and then nothing may be removed. A removal error lands in
  // ignored instead of being thrown.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchDir::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

std::string ScratchDir::file(std::string_view name, std::string_view bytes) const {
  std::string at = path(name);
  write_file(at, bytes);
  return at;
}

void ScratchDir::write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ScratchDir::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace gamma_match::testing
