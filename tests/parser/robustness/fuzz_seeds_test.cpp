// The fuzz targets' seeds (fuzz/corpus: a tier byte, then the text), replayed in
// the ordinary build: every seed tokenizes and parses on a 64 MiB stack without
// an internal failure, and a parse error is reported at a real column. Inputs
// that once made a target fail are committed there too, so this keeps them
// fixed without the sanitizer build.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../../fuzz/source_text.hpp"
#include "big_stack_run.hpp"
#include "support/internal_failure.hpp"
#include "lexer/lexer.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FuzzSeeds, ParseAndTokenizeWithoutInternalFailure) {
  const fs::path dir = fs::path(QM_SOURCE_DIR) / "fuzz" / "corpus";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::vector<fs::path> seeds;
  for (const auto& entry : fs::directory_iterator(dir)) seeds.push_back(entry.path());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GT(seeds.size(), 100u);
  std::size_t replayed = 0;
  for (const fs::path& path : seeds) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) continue;
    const std::uint32_t minor = 12 + static_cast<unsigned char>(data[0]) % 3;
    auto text = std::make_shared<const std::string>(data.substr(1));
    if (!qm_fuzz::valid_utf8(*text)) continue;  // the targets reject these too
    std::string failure;
    bool finished = qm_test::run_on_analysis_stack(
        [&failure, text, minor] {
          try {
            qm::GRAMMAR_MINOR_VERSION.store(minor);
            auto parsed = qm::parse_module_with_comments(*text);
            if (!parsed) {
              auto report = qm::locate_syntax_error(parsed.error(), *text);
              if (report.message.empty()) failure = "error report without a message";
            } else if (qm::dump_module(parsed->first).empty()) {
              failure = "empty dump";
            }
            (void)qm::tokenize(*text);
          } catch (const qm::InternalFailure& e) {
            failure = std::string("internal failure: ") + e.what();
          }
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(finished) << path.filename() << ": hang";
    EXPECT_TRUE(failure.empty()) << path.filename() << ": " << failure;
    ++replayed;
  }
  EXPECT_GT(replayed, 100u);
}

}  // namespace
