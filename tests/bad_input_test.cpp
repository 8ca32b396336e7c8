// Bad input to every program of the suite, one row per program and input: the real program
// runs in a sandbox on it and must end within a time bound with its documented message and
// exit code. Then the cuts: files cut at every header offset and inside the samples.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/printer_stream.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vantotest::Lines;
using vantotest::ProcessResult;
using vantotest::Sandbox;

// No run of a row may take longer; the slowest row waits out the mouse script's 2 s end.
constexpr int kBoundMs = 10000;

// Runs the real programs on bad input and checks how they end. Rows builds a table in which each
// row prepares a sandbox, runs one program and names the exit code and message to expect; the
// parameterized BadInput test carries out every row the same way. The BadInputCut tests instead
// write ever longer prefixes of one encoded picture and run the programs on them. The PWNED names
// contain commands that would create a file if a shell ever expanded them, which NoPwned looks for
// afterwards.
const std::string kPwned = "$(touch PWNED)";
// Mixes command separators, both kinds of quotes, backticks, redirections and wildcards. It has no
// slash, so it is still a single file name, and no dot, so a program that adds an extension to
// dotless names will do so here.
const std::string kShellName = "x;touch PWNED; a 'b' \"c\" `touch PWNED` |&<>*?";

// prnout's lines (README, prnout).
const std::string kPrnoutNoFile = "？？？　そんなファイルないよ　？？？";
const std::string kPrnoutOther = "？？？　良くわかんないけどエラーなの．．．　？？？";
const std::string kPrnoutPrompt = "プリントアウトしたいファイル名を入力してね。";
// somba's, dithramp's and fillramp's (README, the ramp tools).
const std::string kNoPalette = "ＲＧＢファイルが見つかりません。";
// These prompts repeat the program's own texts, so a change to a prompt in somba.h must be made
// here too.
const std::string kStartPrompt = "グラデーション開始パレット番号：";
const std::string kEndPrompt = "グラデーション終了パレット番号：";

// Makes the well-formed picture that most rows start from. Both sizes are narrowed to 16 bits, so
// they must lie within 0..65535.
std::string Picture(int width, int height) {
  vantotest::VntPicture picture = vantotest::FilledPicture(
      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), false, 9);
  picture.writer = "TESTER";
  return vantotest::EncodeVnt(picture);
}

// A 4 x 3 picture whose header claims another size; its samples are those of 4 x 3.
std::string ClaimedSize(int width, int height) {
  std::string bytes = Picture(4, 3);
  // Width and height are stored high byte first at offsets 53..56. A width of 4 becomes bytes 0
  // and 4, and 65535 becomes 255 and 255. Only these four bytes change, so the rest of the header
  // and the samples still describe the small picture.
  bytes[53] = static_cast<char>(width >> 8);
  bytes[54] = static_cast<char>(width);
  bytes[55] = static_cast<char>(height >> 8);
  bytes[56] = static_cast<char>(height);
  return bytes;
}

// The 16 grey entries of a palette file.
std::string GreyPalette() {
  std::string bytes;
  // Each level is repeated for red, green and blue, giving 16 x 3 = 48 bytes. The counted string
  // constructor is needed because level 0 is a zero byte, which would end a C string.
  for (char level = 0; level < 16; ++level)
    bytes += std::string(3, level);
  return bytes;
}

// A printer stream that prints one band of the yellow ink, as pc98 printout reads it.
std::string OneBand() {
  // The row for a cut bit image takes the first 40 bytes of this stream and expects the report at
  // offset 40, so the band's image data has to reach past that point.
  return vantotest::kSetUpBytes + vantotest::Pass(0, vantotest::EveryColumn(1, 2, 3)) + "\n";
}

// A picture under 17 directories of 200-character names: a relative path of 3,407
// characters, long but within the host's limit for the sandbox's whole path.
const std::string kDeepDirectory = [] {
  // Each directory name stays below the usual limit of 255 bytes for one name, so only the length
  // of the whole path is put to the test. The path is also longer than the 255 characters that
  // view16 keeps of a typed name, which the row for the typed path relies on.
  std::string relative;
  for (char letter = 'a'; letter < 'a' + 17; ++letter)
    relative += std::string(200, letter) + "/";
  return relative;
}();
const std::string kDeepPath = kDeepDirectory + "PIC.VNT";

bool ExistsIn(const Sandbox& sandbox, const std::string& name) {
  // symlink_status does not follow links, so even a dangling link with this name counts as
  // existing.
  return std::filesystem::exists(std::filesystem::symlink_status(sandbox.Dir() / name));
}

// Names the output a row's message is expected on. The other one is not searched, so a message
// written to the wrong stream fails the row.
enum class Stream { Out, Err };

// Puts a row's input in place; returns why the row cannot run here, or "".
using Prepare = std::function<std::string(Sandbox&)>;
// What a run must or must not have left.
using Check = std::function<void(const Sandbox&)>;

// Describes one run completely: what to put in the sandbox, what to start, what to type and what
// to find afterwards. `prepare` and `after` may be empty, and the test then skips that step. The
// message is matched as a substring, so a row can give just the stable beginning of a text that
// goes on with an address or a system error.
struct Row {
  std::string name;  // program_input
  std::string program;
  std::vector<std::string> args;
  Prepare prepare;
  std::string input;  // standard input, closed after it
  int exitCode;
  Stream stream;
  std::string message;  // the message, or its start, somewhere on `stream`
  Check after;

  // Gives `after` a default, so rows that need no extra check can leave it out. The arguments are
  // taken by value and moved into the row.
  static Row Of(std::string name, std::string program, std::vector<std::string> args,
                Prepare prepare, std::string input, int exitCode, Stream stream,
                std::string message, Check after = nullptr) {
    return {std::move(name),  std::move(program), std::move(args), std::move(prepare),
            std::move(input), exitCode,           stream,          std::move(message),
            std::move(after)};
  }
};

// GoogleTest finds this overload through the argument's namespace and uses it when it prints a
// parameter. Without it, a failing row would be shown as a dump of the object's bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// Preparations.
Prepare File(const std::string& name, const std::string& bytes) {
  // The name and bytes are captured by copy because the step runs long after the call that made
  // it, when the arguments no longer exist.
  return [=](Sandbox& sandbox) {
    sandbox.Write(name, bytes);
    return std::string();
  };
}
Prepare Directory(const std::string& name) {
  return [=](Sandbox& sandbox) {
    // Missing parents are created as well, which the deep path of 17 nested directories needs.
    std::filesystem::create_directories(sandbox.Dir() / name);
    return std::string();
  };
}
// A FIFO that no process ever opens for writing.
Prepare Fifo(const std::string& name) {
  return [=](Sandbox& sandbox) {
    // An ordinary blocking open of a FIFO for reading waits until a writer appears. As none ever
    // does here, a program that opened it that way would hang and fail the row by its time limit.
    EXPECT_EQ(mkfifo((sandbox.Dir() / name).c_str(), 0600), 0) << name;
    return std::string();
  };
}
Prepare Unreadable(const std::string& name, const std::string& bytes) {
  return [=](Sandbox& sandbox) {
    // Permission bits do not stop root from reading, so the expected failure would not occur; the
    // returned reason makes the test skip the row.
    if (geteuid() == 0) return std::string("root reads files whatever their permissions say");
    // The file is written first and loses its permissions afterwards, since mode 0 would keep an
    // ordinary user from writing it.
    chmod(sandbox.Write(name, bytes).c_str(), 0);
    return std::string();
  };
}
Prepare MouseScript(const std::string& text) {
  return [=](Sandbox& sandbox) {
    vantotest::UseMouseScript(sandbox, text);
    return std::string();
  };
}
// The mouse script of a drag from (10, 10) to (50, 40).
const std::string kDrag = vantotest::ClickMoveClick(10, 10, 50, 40);
// Combines several steps into one and runs them in the order given. The order can matter: a file
// inside a directory has to come after the step that creates the directory.
Prepare All(std::vector<Prepare> steps) {
  return [=](Sandbox& sandbox) {
    for (const auto& step : steps) {
      // The first step that gives a reason to skip ends the preparation, and the reason is passed
      // on, so one unsuitable step skips the whole row.
      if (std::string skip = step(sandbox); !skip.empty()) return skip;
    }
    return std::string();
  };
}
Prepare Env(const std::string& name, const std::string& value) {
  return [=](Sandbox& sandbox) {
    // The test sets VANTO_MOUSE to "none" before any preparation runs, so a value set here for
    // that variable replaces the default.
    sandbox.SetEnv(name, value);
    return std::string();
  };
}

// Checks after a run.
void NoPwned(const Sandbox& sandbox) {
  // Both PWNED commands would create this file in the directory where they ran, so its absence
  // shows that the name was used only as a name.
  EXPECT_FALSE(ExistsIn(sandbox, "PWNED")) << "a name reached a shell";
}
Check Unchanged(const std::string& name, const std::string& bytes) {
  return [=](const Sandbox& sandbox) {
    // Compares the whole content, so a file that was truncated, extended or rewritten is noticed,
    // not just one that was deleted.
    EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / name), bytes) << name << " was changed";
  };
}
void NothingPrinted(const Sandbox& sandbox) {
  // The printer file must not exist at all. This is stricter than OnlySetUpPrinted and fits runs
  // that fail before the printer is set up.
  EXPECT_FALSE(ExistsIn(sandbox, "printout.prn")) << "nothing reaches the printer";
}
void OnlySetUpPrinted(const Sandbox& sandbox) {
  // The content must equal the set-up bytes exactly, so a missing set-up fails the check just as a
  // printed band does.
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "printout.prn"), vantotest::kSetUpBytes)
      << "no band is printed";
}

// Builds the table once, when the tests are registered. Inputs used by several rows are made first
// and copied into the steps that need them, while the files themselves are written only when a row
// runs, each in its own sandbox.
std::vector<Row> Rows() {
  const std::string pic = Picture(4, 3);
  const std::string grey1 = vantotest::ReadFile(vantotest::SourcePath("samples/GREY1.VNT"));
  // The length is given explicitly because the first byte is zero, and a plain C string would end
  // there and be empty. The vntmenu row drops that byte again, since a command-line argument
  // cannot contain a zero.
  const std::string garbage("\x00\xff\x1b\x1a\r\n\x80\x9f#\t 0 1", 14);
  const std::string tooLong(300, 'n');  // longer than a host name may be
  const std::string beyondPathMax = [] {
    std::string path;
    // The loop stops at 5002 characters and the file name brings the path to 5009, beyond the 4096
    // bytes Linux allows for a path. Every single component is short, so it is the total length
    // that makes the open fail.
    while (path.size() <= 5000)
      path += "d/";
    return path + "PIC.VNT";
  }();
  // Kept in a variable so that the row can write these bytes and then check that the program left
  // the foreign file exactly as it was.
  const std::string machineBytes = "not a machine file\n";
  const auto deep = All({Directory(kDeepDirectory), File(kDeepPath, pic)});

  // An empty input closes standard input at once, so any prompt meets the end of input; "\n"
  // answers a wait for Return. A null preparation leaves the sandbox without the named file. For
  // view16 the expected texts join "Not Found" and the name without a space, as the program prints
  // them.
  return {
      // view16: the file named by its argument or typed at its prompt; Return.
      Row::Of("view16_directory", "view16", {"PIC.VNT"}, Directory("PIC.VNT"), "", 1, Stream::Out,
              "Not FoundPIC.VNT"),
      Row::Of("view16_fifo_without_writer", "view16", {"PIC.VNT"}, Fifo("PIC.VNT"), "", 100,
              Stream::Out, "Runtime error 100 at "),
      Row::Of("view16_empty_file", "view16", {"PIC.VNT"}, File("PIC.VNT", ""), "", 100, Stream::Out,
              "Runtime error 100 at "),
      Row::Of("view16_unreadable_file", "view16", {"PIC.VNT"}, Unreadable("PIC.VNT", pic), "", 1,
              Stream::Out, "Not FoundPIC.VNT"),
      // Opens, but every read fails (nothing is mapped at address 0).
      Row::Of("view16_read_fails", "view16", {"/proc/self/./mem"}, nullptr, "", 100, Stream::Out,
              "Runtime error 100 at "),
      Row::Of("view16_zero_width", "view16", {"PIC.VNT"}, File("PIC.VNT", ClaimedSize(0, 3)), "", 1,
              Stream::Out, "Picture size 0 x 3 cannot be shown"),
      Row::Of("view16_zero_height", "view16", {"PIC.VNT"}, File("PIC.VNT", ClaimedSize(4, 0)), "",
              1, Stream::Out, "Picture size 4 x 0 cannot be shown"),
      Row::Of("view16_huge_size", "view16", {"PIC.VNT"}, File("PIC.VNT", ClaimedSize(65535, 65535)),
              "", 1, Stream::Out, "Picture size 65535 x 65535 cannot be shown"),
      Row::Of("view16_one_plane_file", "view16", {"GREY1.VNT"}, File("GREY1.VNT", grey1), "\n", 100,
              Stream::Out, "Runtime error 100 at "),
      Row::Of("view16_shell_characters_in_the_argument", "view16", {kPwned + ".vnt"},
              File(kPwned + ".vnt", pic), "\n", 0, Stream::Out, "Drawing...", NoPwned),
      Row::Of("view16_spaces_and_quotes_in_the_argument", "view16", {kShellName + ".vnt"},
              File(kShellName + ".vnt", pic), "\n", 0, Stream::Out, "Drawing...", NoPwned),
      Row::Of("view16_shell_characters_typed", "view16", {}, File(kPwned + ".vnt", pic),
              kPwned + "\n\n", 0, Stream::Out, "Drawing...", NoPwned),
      Row::Of("view16_name_too_long", "view16", {tooLong}, nullptr, "", 1, Stream::Out,
              "Not Found" + tooLong + ".vnt"),
      Row::Of("view16_path_beyond_path_max", "view16", {beyondPathMax}, nullptr, "", 1, Stream::Out,
              "Not Found" + beyondPathMax),
      Row::Of("view16_long_path", "view16", {kDeepPath}, deep, "\n", 0, Stream::Out, "Drawing..."),
      // A typed name keeps its first 255 characters, and without a dot gets ".vnt".
      Row::Of("view16_long_path_typed", "view16", {}, deep, kDeepPath + "\n", 1, Stream::Out,
              "Not Found" + kDeepPath.substr(0, 255) + ".vnt\n"),
      Row::Of("view16_input_closed_at_the_name", "view16", {}, nullptr, "", 1, Stream::Out,
              "File Name:[.VNT]\nNot Found.vnt\n"),
      Row::Of("view16_input_closed_at_return", "view16", {"PIC.VNT"}, File("PIC.VNT", pic), "", 0,
              Stream::Out, "Drawing..."),
      Row::Of("view16_foreign_machine_file", "view16", {"PIC.VNT"},
              All({File("PIC.VNT", pic), File("machine.pc98", machineBytes)}), "", 1, Stream::Err,
              "view16: not a machine file", Unchanged("machine.pc98", machineBytes)),
      Row::Of("view16_machine_file_is_a_directory", "view16", {"PIC.VNT"},
              All({File("PIC.VNT", pic), Directory("machine.pc98")}), "", 1, Stream::Err,
              "is a directory, not a machine file"),

      // prnout: the file, its prompt, Return, and the printer.
      Row::Of("prnout_directory", "prnout", {"PIC.VNT"}, Directory("PIC.VNT"), "", 1, Stream::Out,
              kPrnoutOther, NothingPrinted),
      Row::Of("prnout_fifo_without_writer", "prnout", {"PIC.VNT"}, Fifo("PIC.VNT"), "", 100,
              Stream::Out, "Runtime error 100 at ", OnlySetUpPrinted),
      Row::Of("prnout_empty_file", "prnout", {"PIC.VNT"}, File("PIC.VNT", ""), "", 100, Stream::Out,
              "Runtime error 100 at ", OnlySetUpPrinted),
      Row::Of("prnout_unreadable_file", "prnout", {"PIC.VNT"}, Unreadable("PIC.VNT", pic), "", 1,
              Stream::Out, kPrnoutOther, NothingPrinted),
      Row::Of("prnout_zero_size", "prnout", {"PIC.VNT"}, File("PIC.VNT", ClaimedSize(0, 0)), "", 1,
              Stream::Out, "Picture size 0 x 0 cannot be printed", OnlySetUpPrinted),
      Row::Of("prnout_huge_size", "prnout", {"PIC.VNT"}, File("PIC.VNT", ClaimedSize(65535, 65535)),
              "", 1, Stream::Out, "Picture size 65535 x 65535 cannot be printed", OnlySetUpPrinted),
      Row::Of("prnout_one_plane_file", "prnout", {"GREY1.VNT"}, File("GREY1.VNT", grey1), "\n", 100,
              Stream::Out, "Runtime error 100 at ", OnlySetUpPrinted),
      Row::Of("prnout_shell_characters_in_the_argument", "prnout", {kShellName + kPwned + ".vnt"},
              File(kShellName + kPwned + ".vnt", pic), "\n", 0, Stream::Out,
              "Data Area (0,0)-(4,3)", NoPwned),
      Row::Of("prnout_name_too_long", "prnout", {tooLong}, nullptr, "", 2, Stream::Out,
              kPrnoutNoFile, NothingPrinted),
      Row::Of("prnout_path_beyond_path_max", "prnout", {beyondPathMax}, nullptr, "", 3, Stream::Out,
              "？？？　パスが変なの．．．   ？？？", NothingPrinted),
      Row::Of("prnout_input_closed_at_the_name", "prnout", {}, nullptr, "", 2, Stream::Out,
              kPrnoutPrompt + "\n" + kPrnoutNoFile, NothingPrinted),
      Row::Of("prnout_input_closed_at_return", "prnout", {"PIC.VNT"}, File("PIC.VNT", pic), "", 0,
              Stream::Out, "Data Area (0,0)-(4,3)"),
      Row::Of("prnout_printer_is_a_directory", "prnout", {"PIC.VNT"},
              All({File("PIC.VNT", pic), Directory("lpt"), Env("VANTO_PRINTER", "lpt")}), "", 1,
              Stream::Err, "printer: "),

      // vntmenu: the pictures of the current directory, and its keys.
      Row::Of("vntmenu_no_usable_picture", "vntmenu", {},
              All({Directory("D.VNT"), Fifo("F.VNT"), File("E.VNT", ""),
                   File("S.VNT", pic.substr(0, 56)), File("B.VNT", "Q_2" + pic.substr(3))}),
              "", 1, Stream::Out, "Error."),
      Row::Of("vntmenu_unreadable_picture", "vntmenu", {}, Unreadable("U.VNT", pic), "", 1,
              Stream::Out, "Error."),
      Row::Of(
          "vntmenu_input_closed_at_the_menu", "vntmenu", {},
          All({File("ZERO.VNT", ClaimedSize(0, 0)), File("HUGE.VNT", ClaimedSize(65535, 65535))}),
          "", 1, Stream::Out, "input ended"),
      Row::Of("vntmenu_binary_argument", "vntmenu", {garbage.substr(1)}, nullptr, "", 1,
              Stream::Out, "vntmenu -h for help."),

      // somba: the palette file, the mouse script and the two numbers.
      Row::Of("somba_palette_is_a_directory", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), Directory("GREY.RGB")}), "", 1, Stream::Out, kNoPalette),
      Row::Of("somba_palette_fifo_without_writer", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), Fifo("GREY.RGB")}), "", 100, Stream::Out,
              "Runtime error 100 at "),
      Row::Of("somba_palette_empty", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), File("GREY.RGB", "")}), "", 100, Stream::Out,
              "Runtime error 100 at "),
      Row::Of("somba_palette_short", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), File("GREY.RGB", GreyPalette().substr(0, 47))}), "", 100,
              Stream::Out, "Runtime error 100 at "),
      Row::Of("somba_palette_unreadable", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), Unreadable("GREY.RGB", GreyPalette())}), "", 1, Stream::Out,
              kNoPalette),
      Row::Of("somba_shell_characters_in_the_name", "somba", {kShellName + kPwned},
              All({MouseScript(kDrag), File(kShellName + kPwned + ".RGB", GreyPalette())}),
              "0\n15\n", 0, Stream::Out, kStartPrompt + kEndPrompt, NoPwned),
      Row::Of("somba_mouse_script_garbage", "somba", {"GREY.RGB"},
              All({MouseScript("0 10 10 0\nclick here\n"), File("GREY.RGB", GreyPalette())}), "", 1,
              Stream::Err, "line 2: "),
      Row::Of("somba_mouse_script_binary", "somba", {"GREY.RGB"},
              All({MouseScript(garbage), File("GREY.RGB", GreyPalette())}), "", 1, Stream::Err,
              "line 1: "),
      Row::Of(
          "somba_mouse_script_is_a_directory", "somba", {"GREY.RGB"},
          All({Directory("mouse"), Env("VANTO_MOUSE", "mouse"), File("GREY.RGB", GreyPalette())}),
          "", 1, Stream::Err, "mouse script mouse: cannot be read"),
      Row::Of("somba_input_closed_at_the_first_number", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), File("GREY.RGB", GreyPalette())}), "", 106, Stream::Out,
              kStartPrompt + "\nRuntime error 106 at "),
      Row::Of("somba_input_closed_at_the_second_number", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), File("GREY.RGB", GreyPalette())}), "0\n", 106, Stream::Out,
              kEndPrompt + "\nRuntime error 106 at "),
      Row::Of("somba_binary_answer", "somba", {"GREY.RGB"},
              All({MouseScript(kDrag), File("GREY.RGB", GreyPalette())}), garbage, 106, Stream::Out,
              "Runtime error 106 at "),

      // dithramp and fillramp: the mouse script and the two numbers.
      Row::Of("dithramp_mouse_script_fifo_without_writer", "dithramp", {},
              All({Fifo("mouse"), Env("VANTO_MOUSE", "mouse")}), "", 1, Stream::Out,
              "mouse script ended"),
      Row::Of("dithramp_mouse_script_garbage", "dithramp", {}, MouseScript("0 10 10\n"), "", 1,
              Stream::Err, "line 1: "),
      Row::Of("dithramp_input_closed_at_the_first_number", "dithramp", {}, MouseScript(kDrag), "",
              106, Stream::Out, kStartPrompt + "\nRuntime error 106 at "),
      Row::Of("fillramp_mouse_script_binary", "fillramp", {}, MouseScript(garbage), "", 1,
              Stream::Err, "line 1: "),
      Row::Of("fillramp_input_closed_at_the_second_number", "fillramp", {}, MouseScript(kDrag),
              "7\n", 106, Stream::Out, kEndPrompt + "\nRuntime error 106 at "),

      // pc98 load: the PNG; pc98 printout: the printer stream.
      Row::Of("pc98_load_directory", "pc98", {"load", "in.png"}, Directory("in.png"), "", 1,
              Stream::Err, "pc98: in.png: is a directory"),
      Row::Of("pc98_load_fifo_without_writer", "pc98", {"load", "in.png"}, Fifo("in.png"), "", 1,
              Stream::Err, "pc98: in.png: not a PNG file"),
      Row::Of("pc98_load_empty_file", "pc98", {"load", "in.png"}, File("in.png", ""), "", 1,
              Stream::Err, "pc98: in.png: not a PNG file"),
      Row::Of("pc98_load_binary_garbage", "pc98", {"load", "in.png"}, File("in.png", garbage), "",
              1, Stream::Err, "pc98: in.png: not a PNG file"),
      Row::Of("pc98_load_unreadable_file", "pc98", {"load", "in.png"},
              Unreadable("in.png", garbage), "", 1, Stream::Err, "pc98: in.png: Permission denied"),
      Row::Of("pc98_printout_directory", "pc98", {"printout", "in.prn", "out.png"},
              Directory("in.prn"), "", 1, Stream::Err, "pc98: in.prn: is a directory"),
      // No writer: nothing was printed, so the page is blank.
      Row::Of("pc98_printout_fifo_without_writer", "pc98", {"printout", "in.prn", "out.png"},
              Fifo("in.prn"), "", 0, Stream::Out, "out.png"),
      Row::Of("pc98_printout_binary_garbage", "pc98", {"printout", "in.prn", "out.png"},
              File("in.prn", garbage), "", 1, Stream::Err, "pc98: in.prn: offset 0: "),
      Row::Of("pc98_printout_cut_inside_a_bit_image", "pc98", {"printout", "in.prn", "out.png"},
              File("in.prn", OneBand().substr(0, 40)), "", 1, Stream::Err,
              "pc98: in.prn: the stream ends at offset 40 inside a bit image"),
      Row::Of("pc98_printout_shell_characters_in_the_names", "pc98",
              {"printout", kShellName + ".prn", kPwned + ".png"},
              File(kShellName + ".prn", OneBand()), "", 0, Stream::Out, kPwned + ".png", NoPwned),
      Row::Of("pc98_machine_file_is_a_directory", "pc98", {"reset"}, Directory("machine.pc98"), "",
              1, Stream::Err, "is a directory, not a machine file"),

      // vnt2png: the pictures.
      Row::Of("vnt2png_directory", "vnt2png", {"D.VNT"}, Directory("D.VNT"), "", 1, Stream::Err,
              "vnt2png: D.VNT: is a directory"),
      Row::Of("vnt2png_fifo_without_writer", "vnt2png", {"F.VNT"}, Fifo("F.VNT"), "", 1,
              Stream::Err, "vnt2png: F.VNT: not a VANTO 3 picture"),
      Row::Of("vnt2png_unreadable_file", "vnt2png", {"U.VNT"}, Unreadable("U.VNT", pic), "", 1,
              Stream::Err, "vnt2png: U.VNT: cannot open"),
      Row::Of("vnt2png_zero_size", "vnt2png", {"Z.VNT"}, File("Z.VNT", ClaimedSize(0, 3)), "", 1,
              Stream::Err, "vnt2png: Z.VNT: picture size 0 x 3 has no pixels"),
      Row::Of("vnt2png_huge_size", "vnt2png", {"H.VNT"}, File("H.VNT", ClaimedSize(65535, 65535)),
              "", 1, Stream::Err, "vnt2png: H.VNT: picture size 65535 x 65535 is too large"),
      Row::Of("vnt2png_path_beyond_path_max", "vnt2png", {beyondPathMax}, nullptr, "", 1,
              Stream::Err, "vnt2png: " + beyondPathMax + ": cannot open"),
      Row::Of("vnt2png_shell_characters_in_the_name", "vnt2png", {kShellName + kPwned + ".vnt"},
              File(kShellName + kPwned + ".vnt", pic), "", 0, Stream::Out, "1 converted, 0 skipped, 0 refused",
              [](const Sandbox& sandbox) {
                // Besides the absence of PWNED, the converted picture has to exist under the same
                // odd name with only its extension changed, which shows that the name was neither
                // cut nor altered on the way.
                NoPwned(sandbox);
                EXPECT_TRUE(ExistsIn(sandbox, kShellName + kPwned + ".png"));
              }),
  };
}

// Adds no state of its own; it only ties the test to its Row parameter.
class BadInput : public testing::TestWithParam<Row> {};

// Applies one row: default environment, preparation, run, then the checks on time, exit code,
// message and leftovers. The sandbox is local to the test, so files from one row cannot affect
// another.
TEST_P(BadInput, EndsInTimeWithItsMessageAndExitCode) {
  const Row& row = GetParam();
  Sandbox sandbox;
  // Set before the preparation so that rows with a mouse script can override it. With "none" as
  // the default, the other rows do not depend on a pc98 monitor that happens to be running.
  sandbox.SetEnv("VANTO_MOUSE", "none");
  if (row.prepare) {
    // GTEST_SKIP returns from the test, so the program is not started on input that could not be
    // put in place.
    if (const std::string skip = row.prepare(sandbox); !skip.empty()) GTEST_SKIP() << skip;
  }
  const ProcessResult run = sandbox.Run(row.program, row.args, row.input, kBoundMs);
  // A timeout ends the test here, because the exit code and output of an unfinished run would only
  // add misleading failures.
  ASSERT_FALSE(run.timedOut) << row.program << " still ran after " << kBoundMs << " ms";
  EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
  const std::string& text = row.stream == Stream::Out ? run.out : run.err;
  // The whole stream is printed on failure, since the message alone would not tell what the
  // program wrote in its place.
  EXPECT_NE(text.find(row.message), std::string::npos) << "expected \"" << row.message << "\" in:\n"
                                                       << text;
  // Runs even when the exit code or message was wrong, because those are EXPECT checks; a name
  // that reached a shell is therefore reported alongside them.
  if (row.after) row.after(sandbox);
}

// The row name becomes part of the test name. GoogleTest accepts only unique names made of
// letters, digits and underscores here, so a new row must keep to the program_input pattern.
INSTANTIATE_TEST_SUITE_P(Suite, BadInput, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// The lengths at which the cut sweeps cut a file of `size` bytes: every header offset, then
// inside the samples.
std::vector<std::size_t> CutLengths(std::size_t size) {
  std::vector<std::size_t> lengths;
  // Length 0 is the empty file and 128 a complete header without a single sample, so both ends of
  // the header are covered.
  for (std::size_t n = 0; n <= 128; ++n)
    lengths.push_back(n);
  // For the 728-byte picture these are 129, 364 and 727: one sample byte present, about half of
  // the file, and only the last byte missing. The size must be at least 1, or size - 1 would wrap
  // around.
  for (const std::size_t n : {std::size_t{129}, size / 2, size - 1})
    lengths.push_back(n);
  return lengths;
}

// A picture whose sample stream is long enough to be cut in several places: every code byte
// one sample (samples 0, 1, 2, ... in turn, so no two neighbours form a run).
std::string CutPicture() {
  // A picture of 20 x 10 has 200 pixels, so three colours at one byte per sample take 600 bytes
  // after the header.
  vantotest::VntPicture picture = vantotest::FilledPicture(20, 10);
  for (std::size_t i = 0; i < picture.red.size(); ++i) {
    // Neighbouring samples differ because the value rises by one and falls from 31 back to 0. The
    // offsets 11 and 22 give the other two colours different values at the same pixel.
    picture.red[i] = static_cast<std::uint8_t>(i % 32);
    picture.green[i] = static_cast<std::uint8_t>((i + 11) % 32);
    picture.blue[i] = static_cast<std::uint8_t>((i + 22) % 32);
  }
  return vantotest::EncodeVnt(picture);
}

// view16 and prnout read every header byte and every sample; a file cut anywhere ends the
// program with run-time error 100, and prnout prints no band.
TEST(BadInputCut, View16AndPrnoutEndWithError100WhereverTheFileIsCut) {
  const std::string whole = CutPicture();
  // The cut positions only mean what they should if each sample takes one byte. Had the encoder
  // packed runs, the total would be below 728 and the test stops here.
  ASSERT_EQ(whole.size(), 128u + 3 * 200);
  Sandbox sandbox;
  for (const std::size_t length : CutLengths(whole.size())) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    // The same name is written again for each length, so every run sees just one picture and the
    // arguments stay constant.
    sandbox.Write("CUT.VNT", whole.substr(0, length));
    for (const char* program : {"view16", "prnout"}) {
      SCOPED_TRACE(program);
      // Removes what the previous round printed, so that the check for prnout cannot pass on an
      // old file. Removing a file that does not exist is no error.
      std::filesystem::remove(sandbox.Dir() / "printout.prn");
      // The line end answers a wait for Return, so that a program which gets that far is not
      // stopped by closed input instead of by the cut.
      const ProcessResult run = sandbox.Run(program, {"CUT.VNT"}, "\n", kBoundMs);
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 100) << run.out;
      // This must hold before back() is called below, as back() on an empty list is undefined.
      ASSERT_FALSE(Lines(run.out).empty());
      // The error has to be on the last line, so a program that carried on and wrote more after it
      // would fail.
      EXPECT_NE(Lines(run.out).back().find("Runtime error 100 at "), std::string::npos) << run.out;
      // Even with only the final byte missing, the printer file may hold no more than the set-up
      // bytes.
      if (std::string(program) == "prnout") OnlySetUpPrinted(sandbox);
    }
  }
}

// vnt2png names what is wrong with a cut file: empty, shorter than the signature, ending
// inside the header, or too short for its samples.
TEST(BadInputCut, Vnt2pngNamesWhereTheFileWasCut) {
  const std::string whole = CutPicture();
  Sandbox sandbox;
  for (const std::size_t length : CutLengths(whole.size())) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    sandbox.Write("CUT.VNT", whole.substr(0, length));
    const ProcessResult run = sandbox.Run("vnt2png", {"-q", "CUT.VNT"}, "", kBoundMs);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    // The order of the tests matters, since 0 is also below 3. A cut at 2 leaves an incomplete
    // signature, while one at 3 leaves it whole and is therefore reported as truncated.
    const std::string reason = length == 0  ? "empty file"
                               : length < 3 ? "not a VANTO 3 picture"
                                            : "truncated";
    // rfind with start position 0 can match only at the beginning, so the error output must start
    // with this text.
    EXPECT_EQ(run.err.rfind("vnt2png: CUT.VNT: " + reason, 0), 0u) << run.err;
    // A failed conversion must not leave a partial PNG behind. The sandbox is shared by all
    // lengths, so a file left by any earlier cut would be noticed here too.
    EXPECT_FALSE(ExistsIn(sandbox, "CUT.png"));
  }
}

// vntmenu lists a file when it holds the header up to the picture height (57 bytes): of
// files cut at 0..56 none is usable; of 56..128 the first listed is the one of 57 bytes.
TEST(BadInputCut, VntmenuListsFilesThatHoldTheHeaderUpToTheHeight) {
  const std::string whole = CutPicture();
  const auto name = [](std::size_t length) {
    char text[16];
    // Padding to three digits makes the alphabetical order of the names the same as the order of
    // the lengths: C057.VNT comes before C100.VNT. Each name has 8 characters and fits the buffer
    // with its final zero.
    std::snprintf(text, sizeof text, "C%03zu.VNT", length);
    return std::string(text);
  };
  {
    // The inner block gives these files a sandbox of their own, so the listing tested below starts
    // from an empty directory.
    Sandbox sandbox;
    for (std::size_t length = 0; length <= 56; ++length)
      sandbox.Write(name(length), whole.substr(0, length));
    const ProcessResult run = sandbox.Run("vntmenu", {}, "", kBoundMs);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Error."), std::string::npos) << run.out;
  }
  Sandbox sandbox;
  // The 56-byte file is included again as the nearest one that must be left out, which places the
  // boundary exactly between 56 and 57 bytes.
  for (std::size_t length = 56; length <= 128; ++length)
    sandbox.Write(name(length), whole.substr(0, length));
  const ProcessResult run = sandbox.Run("vntmenu", {}, "", kBoundMs);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1) << "the keys ran out at the menu";
  // With usable pictures present the menu does open, and it is the closed input that ends the
  // program. The exit code is 1 in both halves of the test, so this message is what tells the two
  // cases apart.
  EXPECT_NE(run.out.find("input ended"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(name(56)), std::string::npos) << run.out;
  const std::size_t first = run.out.find(name(57));
  ASSERT_NE(first, std::string::npos) << run.out;
  // Positions in the output stand for the order of the list. A name that is not found gives npos,
  // the largest possible value, so the comparison also holds when the 58-byte file is not in the
  // output.
  EXPECT_LT(first, run.out.find(name(58)));
}

}  // namespace
