// A fresh folder for the files a test names (input and output files, logs),
// removed with everything in it after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace gamma_match::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder by its full path, without links, as the program names files.
  const std::string& dir() const { return dir_; }
  // The path of name in the folder.
  std::string path(std::string_view name) const;
  // Writes bytes to name in the folder and gives its path.
  std::string file(std::string_view name, std::string_view bytes) const;

  static void write_file(const std::string& path, std::string_view bytes);
  static std::string read_file(const std::string& path);

 private:
  std::string dir_;
};

}  // namespace gamma_match::testing
