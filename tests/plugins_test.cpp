// The image loader plug-ins as their real clients use them: installed into a prefix by
// cmake --install, registered with gdk-pixbuf-query-loaders, found through
// GDK_PIXBUF_MODULE_FILE or QT_PLUGIN_PATH, and loaded by small GdkPixbuf, Qt 6 and Qt 5
// programs and by gdk-pixbuf-thumbnailer. Every picture they give must have exactly the
// pixels of vnt2png's PNG of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/places.h"
#include "tests/support/installed_build.h"
#include "tests/support/ppm_file.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

namespace fs = std::filesystem;
using vantotest::ProcessResult;
using vantotest::Sandbox;

const char* const kSamples[] = {"PHOTO", "ASTRO", "BARS", "GREYRAMP", "GREY1"};

using Ppm = vantotest::PpmImage;

// Where two pictures first differ, or "" when they are the same.
std::string Difference(const Ppm& expected, const Ppm& actual) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
           ", expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height);
  }
  if (expected.rgb.size() != actual.rgb.size()) return "pixel data of another length";
  for (std::size_t i = 0; i < expected.rgb.size(); ++i) {
    if (expected.rgb[i] != actual.rgb[i]) {
      const std::size_t pixel = i / 3;
      return "pixel (" + std::to_string(pixel % expected.width) + "," +
             std::to_string(pixel / expected.width) + ") channel " + std::to_string(i % 3) + ": " +
             std::to_string(static_cast<std::uint8_t>(actual.rgb[i])) + ", expected " +
             std::to_string(static_cast<std::uint8_t>(expected.rgb[i]));
    }
  }
  return "";
}

// The lines of a client's output that begin with `word`, without it.
std::vector<std::string> Values(const std::string& out, const std::string& word) {
  std::vector<std::string> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(word + " ", 0) == 0) values.push_back(line.substr(word.size() + 1));
  }
  return values;
}

std::string Value(const std::string& out, const std::string& word) {
  const std::vector<std::string> values = Values(out, word);
  return values.empty() ? "(none)" : values.front();
}

// The suite installed into a prefix of a sandbox, as cmake --install puts it there.
class Installed {
 public:
  Installed() {
    const ProcessResult install = vantotest::InstallBuild(sandbox_, Prefix());
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    // The MIME type comes from the same install; GdkPixbuf recognises files through it.
    sandbox_.SetEnv("XDG_DATA_DIRS", (Prefix() / "share").string() + ":/usr/share");
    sandbox_.SetEnv("XDG_DATA_HOME", (sandbox_.Dir() / "data").string());
  }
  Sandbox& sandbox() { return sandbox_; }
  fs::path Prefix() const { return sandbox_.Dir() / "prefix"; }
  fs::path Path(const std::string& name) const { return sandbox_.Dir() / name; }

  // vnt2png's PNG of a sample, beside a copy of the sample.
  fs::path Vnt2pngPng(const std::string& sample) {
    const fs::path png = Path(sample + ".png");
    const ProcessResult run = sandbox_.Run(
        "vnt2png",
        {"-q", "--output", png.string(), vantotest::SourcePath("samples/" + sample + ".VNT")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return png;
  }

 private:
  Sandbox sandbox_;
};

// A program of the system (not built here) with its arguments, as it is run: in a
// sanitizer build through env with the sanitizers' run-time preloaded, since the modules it
// loads are built with them; their leak checks are for the suite's programs only.
std::pair<std::string, std::vector<std::string>> SystemProgram(std::string program,
                                                               std::vector<std::string> args) {
#ifdef VANTO_SANITIZED
  args.insert(args.begin(),
              {"LD_PRELOAD=" VANTO_SANITIZER_PRELOAD, "ASAN_OPTIONS=detect_leaks=0", program});
  program = "/usr/bin/env";
#endif
  return {program, args};
}

// ---- GdkPixbuf ----

class GdkPixbufLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(vantotest::ProgramPath("gdkpixbuf_client"))) {
      GTEST_SKIP() << "the GdkPixbuf loader is not built (VANTO_GDKPIXBUF_LOADER, "
                      "libgdk-pixbuf-2.0-dev)";
    }
    installed_ = std::make_unique<Installed>();
    module_ = installed_->Prefix() / VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE / "libpixbufloader-vnt.so";
    ASSERT_TRUE(fs::exists(module_)) << module_;
    // A loaders cache of this module alone, made by the registration tool over the
    // installed file; PNG is built into GdkPixbuf and needs no module.
    const ProcessResult query = RunSystem(VANTO_GDK_PIXBUF_QUERY_LOADERS, {module_.string()});
    ASSERT_EQ(query.exitCode, 0) << query.err;
    cacheText_ = query.out;
    installed_->sandbox().Write("loaders.cache", cacheText_);
    installed_->sandbox().SetEnv("GDK_PIXBUF_MODULE_FILE", installed_->Path("loaders.cache"));
  }

  ProcessResult Run(const std::string& program, const std::vector<std::string>& args) {
    return installed_->sandbox().Run(program, args, "", 60000);
  }
  ProcessResult RunSystem(const std::string& program, const std::vector<std::string>& args) {
    const auto [name, words] = SystemProgram(program, args);
    return Run(name, words);
  }

  // The client's picture of `file`, whole or fed in pieces of `pieces` bytes.
  Ppm Load(const fs::path& file, int pieces, ProcessResult* run = nullptr) {
    std::vector<std::string> args;
    if (pieces > 0) args = {"--pieces", std::to_string(pieces)};
    const fs::path out = installed_->Path("client.ppm");
    fs::remove(out);
    args.push_back(file.string());
    args.push_back(out.string());
    const ProcessResult result = Run("gdkpixbuf_client", args);
    if (run != nullptr) *run = result;
    EXPECT_EQ(result.exitCode, 0) << file << ": " << result.out << result.err;
    return vantotest::ParsePpm(vantotest::ReadFile(out));
  }

  std::unique_ptr<Installed> installed_;
  fs::path module_;
  std::string cacheText_;
};

TEST_F(GdkPixbufLoader, QueryToolRegistersTypeExtensionAndSignature) {
  EXPECT_NE(cacheText_.find("\"" + module_.string() + "\""), std::string::npos) << cacheText_;
  EXPECT_NE(cacheText_.find("\"vnt\" 4 \"gdk-pixbuf\" \"VANTO 3 picture\""), std::string::npos)
      << cacheText_;
  EXPECT_NE(cacheText_.find("\"image/x-vanto\" \"\""), std::string::npos) << cacheText_;
  EXPECT_NE(cacheText_.find("\"vnt\" \"\"\n\"Q_3\" \"\" 100"), std::string::npos) << cacheText_;
#ifdef VANTO_SANITIZED
  GTEST_SKIP() << "the install's own registration cannot load a sanitizer build of the module";
#endif
  // The install wrote a cache for the prefix too: the system's modules and this one.
  const fs::path prefixCache = module_.parent_path().parent_path() / "loaders.cache";
  const std::string written = vantotest::ReadFile(prefixCache);
  EXPECT_NE(written.find(module_.string()), std::string::npos) << prefixCache;
}

// Whole, in pieces of one byte, of 1,000 bytes (rows arrive between pieces) and of an odd
// size: the pixels of vnt2png's PNG, which the same client reads with GdkPixbuf's PNG
// loader; the header texts as options.
TEST_F(GdkPixbufLoader, ClientGetsVnt2pngsPixelsWholeAndInPieces) {
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const Ppm expected = Load(installed_->Vnt2pngPng(sample), 0);
    ASSERT_GT(expected.width, 0);
    const fs::path vnt = vantotest::SourcePath(std::string("samples/") + sample + ".VNT");
    for (const int pieces : {0, 1, 1000, 4097}) {
      SCOPED_TRACE("pieces " + std::to_string(pieces));
      ProcessResult run;
      EXPECT_EQ(Difference(expected, Load(vnt, pieces, &run)), "");
      EXPECT_EQ(Value(run.out, "format"), "vnt");
      const std::vector<std::string> options = Values(run.out, "option");
      EXPECT_NE(std::find(options.begin(), options.end(), "tEXt::Author=VANTO"), options.end());
      EXPECT_NE(std::find(options.begin(), options.end(), "tEXt::Creation Time=26/12/20 12:00:00"),
                options.end());
      if (pieces > 0) {
        // Every row of every plane is reported once as it arrives.
        const int planes = std::string(sample) == "GREY1" ? 1 : 3;
        EXPECT_EQ(Value(run.out, "updated"), std::to_string(planes * expected.height));
      }
    }
  }
}

// A hand-made picture against the widening rule v * 8 + v div 4 itself, and Shift-JIS
// texts as UTF-8.
TEST_F(GdkPixbufLoader, EverySampleValueWidensByTheRule) {
  vantotest::VntPicture picture = vantotest::FilledPicture(32, 2);
  for (int x = 0; x < 32; ++x) {
    for (int y = 0; y < 2; ++y) {
      picture.red[y * 32 + x] = static_cast<std::uint8_t>(x);
      picture.green[y * 32 + x] = static_cast<std::uint8_t>(31 - x);
      picture.blue[y * 32 + x] = static_cast<std::uint8_t>(y * 31);
    }
  }
  picture.text16 = "\x83\x65\x83\x58\x83\x67";  // テスト
  picture.writer = "ME";
  installed_->sandbox().Write("made.vnt", vantotest::EncodeVnt(picture));
  ProcessResult run;
  const Ppm ppm = Load(installed_->Path("made.vnt"), 0, &run);
  ASSERT_EQ(ppm.width, 32);
  ASSERT_EQ(ppm.height, 2);
  const auto widened = [](int v) { return static_cast<char>(v * 8 + v / 4); };
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 32 + x) * 3;
      EXPECT_EQ(ppm.rgb[at], widened(x));
      EXPECT_EQ(ppm.rgb[at + 1], widened(31 - x));
      EXPECT_EQ(ppm.rgb[at + 2], widened(y * 31));
    }
  }
  const std::vector<std::string> options = Values(run.out, "option");
  EXPECT_NE(
      std::find(options.begin(), options.end(), "tEXt::Title=\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"),
      options.end())
      << run.out;
}

TEST_F(GdkPixbufLoader, FileWithoutExtensionIsRecognisedByContent) {
  installed_->sandbox().Write("picture",
                              vantotest::ReadFile(vantotest::SourcePath("samples/GREY1.VNT")));
  const Ppm expected = Load(installed_->Vnt2pngPng("GREY1"), 0);
  for (const int pieces : {0, 1}) {
    ProcessResult run;
    EXPECT_EQ(Difference(expected, Load(installed_->Path("picture"), pieces, &run)), "");
    EXPECT_EQ(Value(run.out, "format"), "vnt");
  }
}

// gdk-pixbuf-thumbnailer, which file managers run for every picture they show.
TEST_F(GdkPixbufLoader, ThumbnailerMakesVnt2pngsPixels) {
  const std::string thumbnailer = vantotest::FindOnPath("gdk-pixbuf-thumbnailer");
  if (thumbnailer.empty())
    GTEST_SKIP() << "no gdk-pixbuf-thumbnailer (Debian package libgdk-pixbuf2.0-bin)";
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const Ppm expected = Load(installed_->Vnt2pngPng(sample), 0);
    const fs::path thumbnail = installed_->Path(std::string(sample) + "-thumbnail.png");
    // At the picture's own size nothing is scaled.
    const ProcessResult run = RunSystem(
        thumbnailer, {"-s", std::to_string(std::max(expected.width, expected.height)),
                      vantotest::SourcePath(std::string("samples/") + sample + ".VNT").string(),
                      thumbnail.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Difference(expected, Load(thumbnail, 0)), "");
  }
  const fs::path small = installed_->Path("small.png");
  ASSERT_EQ(
      RunSystem(thumbnailer,
                {"-s", "128", vantotest::SourcePath("samples/PHOTO.VNT").string(), small.string()})
          .exitCode,
      0);
  const Ppm thumbnail = Load(small, 0);
  EXPECT_EQ(thumbnail.width, 128);
  EXPECT_EQ(thumbnail.height, 80);
}

struct BadFile {
  const char* name;
  std::size_t keep;  // bytes of PHOTO.VNT kept, or 0 for `bytes`
  std::string bytes;
  const char* message;
};

TEST_F(GdkPixbufLoader, DamagedFilesGiveAGError) {
  const std::string photo = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
  vantotest::VntPicture huge = vantotest::FilledPicture(1, 1);
  const BadFile cases[] = {
      {"header.vnt", 100, "", "truncated: the file ends inside the 128-byte header"},
      {"red.vnt", 5000, "", "truncated: the file ends in the red plane"},
      {"blue.vnt", photo.size() - 1, "", "truncated: the file ends in the blue plane"},
      {"cut", 60000, "", "truncated: the file ends in the"},
      {"signature.vnt", 0, "Q_4" + photo.substr(3), "not a VANTO 3 picture"},
      {"zero.vnt", 0,
       [] {
         vantotest::VntPicture p = vantotest::FilledPicture(1, 1);
         p.width = 0;
         return vantotest::VntHeader(p) + "\x01";
       }(),
       "has no pixels"},
      {"huge.vnt", 0,
       [&] {
         huge.width = huge.height = 65535;
         return vantotest::VntHeader(huge) + std::string(64, '\xFF');
       }(),
       "is too large"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    installed_->sandbox().Write(c.name, c.keep > 0 ? photo.substr(0, c.keep) : c.bytes);
    for (const std::string& pieces : {std::string("0"), std::string("777")}) {
      std::vector<std::string> args;
      if (pieces != "0") args = {"--pieces", pieces};
      args.push_back(installed_->Path(c.name).string());
      args.push_back(installed_->Path("bad.ppm").string());
      const ProcessResult run = Run("gdkpixbuf_client", args);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_EQ(run.out.rfind("error gdk-pixbuf-error-quark", 0), 0u) << run.out;
      // Fed in pieces there is no name, and a file without the signature is none of
      // GdkPixbuf's formats.
      const bool unnamed = pieces != "0" && c.keep == 0 && c.bytes.rfind("Q_3", 0) != 0;
      EXPECT_NE(run.out.find(unnamed ? "Unrecognized image file format" : c.message),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.err, "") << "the loader prints nothing";
    }
  }
}

// ---- Qt 6 and Qt 5 ----

class QtImagePlugin : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    client_ = "qt" + std::to_string(GetParam()) + "_image_client";
    if (!fs::exists(vantotest::ProgramPath(client_))) {
      GTEST_SKIP() << "the Qt " << GetParam() << " plug-in is not built (VANTO_QT" << GetParam()
                   << "_IMAGE_PLUGIN)";
    }
    installed_ = std::make_unique<Installed>();
    const fs::path plugins =
        installed_->Prefix() / (GetParam() == 6 ? VANTO_QT6_PLUGINS : VANTO_QT5_PLUGINS);
    ASSERT_TRUE(fs::exists(plugins / "imageformats/libqvnt.so")) << plugins;
    installed_->sandbox().SetEnv("QT_PLUGIN_PATH", plugins.string());
  }

  Ppm Load(const fs::path& file, ProcessResult* run = nullptr) {
    const fs::path out = installed_->Path("client.ppm");
    fs::remove(out);
    const ProcessResult result =
        installed_->sandbox().Run(client_, {file.string(), out.string()}, "", 60000);
    if (run != nullptr) *run = result;
    EXPECT_EQ(result.exitCode, 0) << file << ": " << result.out << result.err;
    return vantotest::ParsePpm(vantotest::ReadFile(out));
  }

  std::string client_;
  std::unique_ptr<Installed> installed_;
};

INSTANTIATE_TEST_SUITE_P(Qt, QtImagePlugin, ::testing::Values(6, 5),
                         [](const auto& info) { return "Qt" + std::to_string(info.param); });

TEST_P(QtImagePlugin, ReaderListsTheFormatAndItsMimeType) {
  ProcessResult run;
  Load(installed_->Vnt2pngPng("BARS"), &run);
  EXPECT_NE((Value(run.out, "formats") + " ").find(" vnt "), std::string::npos) << run.out;
  EXPECT_NE((Value(run.out, "mime") + " ").find(" image/x-vanto "), std::string::npos) << run.out;
}

// Size and format before reading, the header texts, and the pixels of vnt2png's PNG as the
// same client reads it with Qt's PNG reader.
TEST_P(QtImagePlugin, ReaderGetsVnt2pngsPixelsSizeFormatAndTexts) {
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const Ppm expected = Load(installed_->Vnt2pngPng(sample));
    ASSERT_GT(expected.width, 0);
    ProcessResult run;
    const Ppm got = Load(vantotest::SourcePath(std::string("samples/") + sample + ".VNT"), &run);
    EXPECT_EQ(Difference(expected, got), "");
    EXPECT_EQ(Value(run.out, "format"), "vnt");
    EXPECT_EQ(Value(run.out, "size"),
              std::to_string(expected.width) + " " + std::to_string(expected.height));
    const bool grey = std::string(sample) == "GREY1";
    // QImage::Format_Grayscale8 is 24, Format_RGB888 13, in Qt 5 and Qt 6 alike.
    EXPECT_EQ(Value(run.out, "imageformat"), grey ? "24" : "13");
    EXPECT_EQ(Value(run.out, "read").substr(Value(run.out, "read").rfind(' ') + 1),
              grey ? "24" : "13");
    const std::vector<std::string> texts = Values(run.out, "text");
    for (const char* text : {"Author=VANTO", "Date=26/12/20", "Time=12:00:00"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << run.out;
    const std::vector<std::string> imageTexts = Values(run.out, "imagetext");
    for (const char* text : {"Author=VANTO", "Creation Time=26/12/20 12:00:00"}) {
      EXPECT_NE(std::find(imageTexts.begin(), imageTexts.end(), text), imageTexts.end())
          << text << run.out;
    }
  }
}

TEST_P(QtImagePlugin, FileWithoutExtensionIsRecognisedByContent) {
  installed_->sandbox().Write("picture",
                              vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  const Ppm expected = Load(installed_->Vnt2pngPng("PHOTO"));
  ProcessResult run;
  EXPECT_EQ(Difference(expected, Load(installed_->Path("picture"), &run)), "");
  EXPECT_EQ(Value(run.out, "format"), "vnt");
}

TEST_P(QtImagePlugin, TruncatedFileGivesANullImageAndAnError) {
  const std::string photo = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
  for (const std::size_t keep :
       {std::size_t{3}, std::size_t{100}, std::size_t{5000}, photo.size() - 1}) {
    SCOPED_TRACE(keep);
    installed_->sandbox().Write("cut.vnt", photo.substr(0, keep));
    const ProcessResult run = installed_->sandbox().Run(
        client_, {installed_->Path("cut.vnt").string(), installed_->Path("x.ppm").string()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(Value(run.out, "error"), "(none)") << run.out;
    EXPECT_NE(Value(run.out, "error"), "") << run.out;
    EXPECT_EQ(run.err, "") << "the plug-in prints nothing";
  }
}

}  // namespace
