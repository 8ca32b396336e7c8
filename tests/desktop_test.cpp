// The desktop files that come with the suite (desktop/): the thumbnailer entry run as a
// file manager runs it, the entries and the MIME type checked by the desktop's own tools,
// and the desktop's library choosing the Windows viewer for the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

namespace fs = std::filesystem;
using vantotest::FindOnPath;
using vantotest::Lines;
using vantotest::PngFile;
using vantotest::ProcessResult;
using vantotest::ReadPng;
using vantotest::Sandbox;

// The Exec line of the thumbnailer entry, run as a file manager runs it: with an output
// file that the file manager has already created.
TEST(DesktopFiles, ThumbnailerEntryMakesAThumbnail) {
  const std::string entry =
      vantotest::ReadFile(vantotest::SourcePath("desktop/vnt2png.thumbnailer"));
  const std::vector<std::string> lines = Lines(entry);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[Thumbnailer Entry]");
  std::map<std::string, std::string> keys;
  for (const std::string& line : lines) {
    if (const auto eq = line.find('='); eq != std::string::npos)
      keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(keys["MimeType"], "image/x-vanto;");
  EXPECT_EQ(keys["TryExec"], "vnt2png");

  Sandbox sandbox;
  sandbox.Write("PHOTO.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  sandbox.Write("thumb.png", "");
  std::istringstream words(keys["Exec"]);
  std::vector<std::string> args;
  std::string program;
  words >> program;
  EXPECT_EQ(program, "vnt2png");
  for (std::string word; words >> word;) {
    args.push_back(word == "%s"   ? "128"
                   : word == "%i" ? (sandbox.Dir() / "PHOTO.VNT").string()
                   : word == "%o" ? (sandbox.Dir() / "thumb.png").string()
                                  : word);
  }
  const ProcessResult run = sandbox.Run("vnt2png", args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const PngFile png = ReadPng(sandbox.Dir() / "thumb.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 128);
  EXPECT_EQ(png.height, 80);
}

TEST(DesktopFiles, EntriesPassDesktopFileValidate) {
  const std::string validate = FindOnPath("desktop-file-validate");
  if (validate.empty())
    GTEST_SKIP() << "no desktop-file-validate (Debian package desktop-file-utils)";
  for (const char* entry : {"desktop/voxiw.desktop", "desktop/pc98-monitor.desktop"}) {
    const ProcessResult run = Sandbox().Run(validate, {vantotest::SourcePath(entry).string()});
    EXPECT_EQ(run.exitCode, 0) << entry << ": " << run.out << run.err;
    EXPECT_EQ(run.out + run.err, "") << entry << ": not even a hint";
  }
}

TEST(DesktopFiles, MimeTypeIsWellFormedAndAccepted) {
  const std::string xmllint = FindOnPath("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "no xmllint (Debian package libxml2-utils)";
  const std::string xml = vantotest::SourcePath("desktop/vanto.xml").string();
  const ProcessResult lint = Sandbox().Run(xmllint, {"--noout", xml});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(lint.err, "");

  // update-mime-database checks the elements and builds the files a desktop reads.
  const std::string update = FindOnPath("update-mime-database");
  if (update.empty()) GTEST_SKIP() << "no update-mime-database (Debian package shared-mime-info)";
  Sandbox sandbox;
  fs::create_directories(sandbox.Dir() / "share/mime/packages");
  fs::copy_file(xml, sandbox.Dir() / "share/mime/packages/vanto.xml");
  // A directory outside the search path would get a note on standard error.
  sandbox.SetEnv("XDG_DATA_DIRS", (sandbox.Dir() / "share").string() + ":/usr/share");
  const ProcessResult built = sandbox.Run(update, {(sandbox.Dir() / "share/mime").string()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_NE(vantotest::ReadFile(sandbox.Dir() / "share/mime/globs2").find("image/x-vanto:*.vnt"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "share/mime/image/x-vanto.xml"));
}

// With the MIME type and the viewer's entry installed into a data directory, the desktop's
// own library (GIO) knows the pictures by name in any case and by signature without a
// name, and opens them with the Windows viewer.
TEST(DesktopFiles, DesktopRecognisesPicturesAndChoosesTheViewer) {
  const std::string update = FindOnPath("update-mime-database");
  const std::string updateDesktop = FindOnPath("update-desktop-database");
  const std::string gio = FindOnPath("gio");
  if (update.empty() || updateDesktop.empty() || gio.empty()) {
    GTEST_SKIP() << "needs update-mime-database (shared-mime-info), update-desktop-database "
                    "(desktop-file-utils) and gio (libglib2.0-bin)";
  }
  Sandbox sandbox;
  const fs::path data = sandbox.Dir() / "share";
  fs::create_directories(data / "mime/packages");
  fs::create_directories(data / "applications");
  fs::copy_file(vantotest::SourcePath("desktop/vanto.xml"), data / "mime/packages/vanto.xml");
  fs::copy_file(vantotest::SourcePath("desktop/voxiw.desktop"),
                data / "applications/voxiw.desktop");
  // The caches that the install rules refresh.
  ASSERT_EQ(sandbox.Run(update, {(data / "mime").string()}).exitCode, 0);
  ASSERT_EQ(sandbox.Run(updateDesktop, {(data / "applications").string()}).exitCode, 0);
  // The viewer's entry is only shown when its TryExec program exists.
  fs::create_directories(sandbox.Dir() / "bin");
  sandbox.Write("bin/voxiw", "#!/bin/sh\n");
  fs::permissions(sandbox.Dir() / "bin/voxiw", fs::perms::owner_all);
  sandbox.SetEnv("XDG_DATA_DIRS", data.string() + ":/usr/share");
  sandbox.SetEnv("XDG_DATA_HOME", (sandbox.Dir() / "home").string());
  sandbox.SetEnv("XDG_CONFIG_HOME", (sandbox.Dir() / "config").string());
  sandbox.SetEnv("PATH", (sandbox.Dir() / "bin").string() + ":/usr/bin:/bin");

  const std::string picture = vantotest::EncodeVnt(vantotest::FilledPicture(2, 2));
  sandbox.Write("UPPER.VNT", picture);
  sandbox.Write("lower.vnt", picture);
  sandbox.Write("noname", picture);
  for (const char* name : {"UPPER.VNT", "lower.vnt", "noname"}) {
    const ProcessResult info = sandbox.Run(gio, {"info", "-a", "standard::content-type", name});
    EXPECT_NE(info.out.find("standard::content-type: image/x-vanto"), std::string::npos)
        << name << ": " << info.out << info.err;
  }
  const ProcessResult mime = sandbox.Run(gio, {"mime", "image/x-vanto"});
  const std::vector<std::string> said = Lines(mime.out);
  EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                          [](const std::string& line) {
                            return line.rfind("Default application", 0) == 0 &&
                                   line.find("voxiw.desktop") != std::string::npos;
                          }))
      << mime.out << mime.err;
}

}  // namespace
