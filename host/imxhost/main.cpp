// imxhost: runs files through the plug-in that lies beside it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/imxhost/commands.h"
#include "host/imxhost/interruption.h"
#include "host/imxhost/printing.h"
#include "host/imxhost/standard_streams.h"
#include "host/imxhost/utf16.h"

namespace imx {
namespace {

// Printed by the parser below the options in the help of the main command.
constexpr const char* kExamples =
    R"(Files are raw frames back to back; - is standard input or output.

Examples:
  imxhost formats
  imxhost encode --standard 625 --rate 50 clip.uyvy clip.imx
  imxhost encode --standard 525 --rate 30 --pixels v210 - clip-525.imx < clip.v210
  imxhost decode --pixels bgra clip.imx clip.bgra
  imxhost decode --size half --colour 709 clip.imx proxy.uyvy
)";

// The parser writes straight into these members, so the one instance must outlive the parse. Both
// encode and decode bind to it, which works because a run takes one command at most. What a member
// holds here is the default of an option that is left out.
struct Options {
  std::string pixels = "uyvy";
  // Only encode has an option for it, so decode hands the zero value on to NamedRaster().
  DF_SignalStandard_t standard{};
  DF_RasterGeometryType_t geometry = DF_RasterGeometryType_t::kActive;
  DF_BufferFieldOrder_t fields{};  // none: the default for the size
  DF_ColorSpace_t colour = DF_ColorSpace_t::kYCbCr601;
  DF_Resolution_t size = DF_Resolution_t::kFull;
  Job job;
  std::string demoFolder = ".";
};

template <class Value>
using Choices = std::vector<std::pair<std::string, Value>>;

// An option that takes one of some names.
template <class Value>
CLI::Option* AddChoice(CLI::App& command, const std::string& name, Value& value,
                       const Choices<Value>& choices, const std::string& help) {
  // Runs during the parse, when the caller's list is gone: hence the copy of the choices, and the
  // reference to the variable, which must still be there.
  const auto store = [&value, choices](const std::string& chosen) {
    // Needs no test for the end of the list, since the parser runs the IsMember check below before
    // this callback, and an unlisted name never gets here.
    value = std::ranges::find(choices, chosen, &Choices<Value>::value_type::first)->second;
  };
  std::string names;
  // The bar goes before each name but the first: 30, 40 and 50 become 30|40|50.
  for (const auto& choice : choices) names += (names.empty() ? "" : "|") + choice.first;
  // IsMember compares with the first of each pair. Its own description is emptied, or the help
  // would list the names a second time after the type name.
  return command.add_option_function<std::string>(name, store, help)
      ->type_name(names)
      ->check(CLI::IsMember(choices).description(""));
}

void AddRasterAndFiles(CLI::App& command, Options& options, const std::string& fieldsHelp) {
  using enum DF_RasterGeometryType_t;
  using enum DF_BufferFieldOrder_t;
  using enum DF_ColorSpace_t;
  // Each name is paired with itself, so the option keeps the text, which JobOf() passes to
  // NamedRaster().
  Choices<std::string> pixels;
  for (const PixelFormat& format : PixelFormatTable) pixels.emplace_back(format.name, format.name);

  // The later type_name() replaces the joined list of every pixel name, and the help text gives
  // their pattern instead.
  AddChoice(command, "--pixels", options.pixels, pixels,
            "Default uyvy. 8 bits a sample: uyvy, yuyv, bgra, argb. Deeper: v210;\n"
            "uyvy or yuyv with -8+2, -10.6, -2.14 or -float;\n"
            "bgra or argb with -16, -10.6 or -2.14")
      ->type_name("NAME");
  AddChoice(command, "--geometry", options.geometry,
            {{"active", kActive}, {"offset", kWithOffsetLines}, {"coded", kCoded}},
            "486 or 576 lines (default), 496 or 592, 512 or 608");
  AddChoice(command, "--fields", options.fields,
            {{"interleaved", kInterleaved},
             {"first-second", kFirstThenSecond},
             {"second-first", kSecondThenFirst},
             {"first", kFirstFieldOnly},
             {"second", kSecondFieldOnly}},
            fieldsHelp);
  AddChoice(command, "--colour", options.colour, {{"601", kYCbCr601}, {"709", kYCbCr709}},
            "Matrix of YCbCr pixels (default 601); only decode converts");
  // Positional arguments are filled in the order in which they are added, so IN must stay before
  // OUT.
  command.add_option("IN", options.job.input, "The file to read")->required();
  command.add_option("OUT", options.job.output, "The file to write")->required();
}

void DefineCommands(CLI::App& app, Options& options) {
  using enum DF_SignalStandard_t;
  using enum DF_Resolution_t;
  // The help offers -- options alone, so an argument that begins with / is a path under Windows
  // too. The commands inherit this when they are added.
  app.allow_windows_style_options(false);
  app.footer(kExamples);
  app.require_subcommand(0, 1);  // so that a mistyped one is named in the complaint
  app.add_subcommand("formats", "List the compressed formats");

  CLI::App& encode = *app.add_subcommand("encode", "Turn raw frames into IMX frames");
  AddChoice(encode, "--standard", options.standard, {{"525", k525}, {"625", k625}}, "Video lines")
      ->required();
  AddChoice(encode, "--rate", options.job.megabitsPerSecond, {{"30", 30}, {"40", 40}, {"50", 50}},
            "Mb/s")
      ->required();
  AddRasterAndFiles(encode, options,
                    "Default interleaved; encode takes both fields, not one alone");

  CLI::App& decode = *app.add_subcommand("decode", "Turn IMX frames into raw frames");
  AddChoice(decode, "--size", options.size,
            {{"full", kFull}, {"half", kHalf}, {"quarter", kQuarter}}, "Default full");
  AddRasterAndFiles(decode, options,
                    "Default interleaved; first or second alone in any type but 8+2;\n"
                    "at half and quarter size first (the default) or second alone");

  app.add_subcommand("demo", "Send colour bars through the codec and back")
      ->add_option("FOLDER", options.demoFolder,
                   "Where to leave bars.imx and bars.bmp (default the current folder)");
}

// Lays the options over the raster that NamedRaster() gives for the pixel name. The order counts:
// the size sets a default field order, which an explicit --fields then overrides.
Job JobOf(const Options& options) {
  Job job = options.job;
  RasterFormat_t& raster = job.raster = NamedRaster(options.pixels, options.standard);
  raster.rasterGeometry = options.geometry;
  raster.resolution = options.size;
  if (options.size != DF_Resolution_t::kFull) {
    raster.bufferFieldOrder = DF_BufferFieldOrder_t::kFirstFieldOnly;
  }
  // With --size half alone the order stays kFirstFieldOnly; with --fields second as well it ends
  // as kSecondFieldOnly.
  if (options.fields != DF_BufferFieldOrder_t{}) raster.bufferFieldOrder = options.fields;
  // An RGB raster has no YCbCr matrix to choose, so 709 is refused with it. A typed 601 equals the
  // default, cannot be told from it, and passes.
  if (raster.colorSpace != DF_ColorSpace_t::kRgb) {
    raster.colorSpace = options.colour;
  } else if (options.colour != DF_ColorSpace_t::kYCbCr601) {
    throw std::runtime_error("--colour applies to YCbCr pixels only");
  }
  return job;
}

// `arguments` in UTF-8, the program's name first.
int Run(const std::vector<std::string>& arguments) {
  CLI::App app("Runs the MPEG-2 IMX codec plug-in in a stand-in host.", "imxhost");
  Options options;
  DefineCommands(app, options);
  try {
    // The parser takes them last first, without the program's name.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // Drops the program's name, which the reversal put last: imxhost encode a b is parsed from b,
    // a, encode.
    if (!reversed.empty()) reversed.pop_back();
    app.parse(reversed);
  } catch (const CLI::Success& request) {
    // A request for help arrives as an exception too, and exit() prints the text and gives 0. Real
    // parse errors are no CLI::Success, so they pass on to Main(), which reports them.
    return app.exit(request);
  }
  // The parser accepts a line without a command, so that case is refused here, before the plug-in
  // is loaded.
  if (app.get_subcommands().empty()) throw std::runtime_error("no command given; try --help");

  // Each object from here on is built from earlier ones, and the host's callback refers to the
  // console. Destruction runs backwards, so the session goes first and the console last; keep this
  // order.
  Console console;
  // The debug sink hears every message, the errors too.
  StandInHost host([&](MessageSink sink, uint32_t /*level*/, std::string_view text) {
    if (sink == MessageSink::kDebug) console.ShowMessage(text);
  });
  const PluginLibrary library;
  const RunningPlugin plugin(host, library.Entries());
  Session session(plugin);

  // One of these tests holds at most, as the parser admits a single command. JobOf() is called for
  // the two commands that take raster options, and may throw.
  if (app.got_subcommand("formats")) ListFormats(session);
  if (app.got_subcommand("encode")) Encode(session, JobOf(options), console);
  if (app.got_subcommand("decode")) Decode(session, JobOf(options), console);
  if (app.got_subcommand("demo")) Demonstrate(session, options.demoFolder);
  return EXIT_SUCCESS;
}

// Closed standard streams are filled first, before Run() can open a file that would get one of
// their numbers. An exception from Run() ends as one line on standard error and EXIT_FAILURE.
int Main(const std::vector<std::string>& arguments) {
  OpenClosedStandardStreams();
  RemoveFilesOnInterruption();
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write like any other
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);  // and so is a write beyond the limit of a file's size
#endif
  try {
    return Run(arguments);
  } catch (const std::exception& error) {
    Print(stderr, std::string("imxhost: ") + error.what() + "\n");
    return EXIT_FAILURE;
  }
}

}  // namespace
}  // namespace imx

#ifdef _WIN32
// In UTF-16, as the system holds them: the ANSI code page that main() takes holds few of the
// characters that a name may have.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (const std::wstring_view argument : std::span(argv, argc)) {
    // Copied unit by unit, as wchar_t has 16 bits under Windows, so surrogate pairs reach Utf8Of()
    // whole.
    arguments.push_back(imx::Utf8Of(std::u16string(argument.begin(), argument.end())));
  }
  return imx::Main(arguments);
}
#else
// The braces pick the vector's constructor from two iterators; the bytes pass unchanged and are
// taken for UTF-8.
int main(int argc, char** argv) { return imx::Main({argv, argv + argc}); }
#endif
