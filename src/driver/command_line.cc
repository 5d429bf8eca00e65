/*
 * Turns the arguments after the program name into a RunPlan or a refusal, and builds the help and
 * version texts; no file is opened here. ResolveRunPlan knows nothing of the help switches and
 * would take "--help" as an input name, so HelpOrVersionText has to be asked first. The help draws
 * its numbers and field lists from kRecordLayout and its platform phrases from HelpWords, so it
 * follows changes in either.
 */
#include "driver/command_line.h"

#include "platform/process.h"
#include "reshape/record_layout.h"

namespace vunda {

namespace {

constexpr std::string_view kBlockSwitch = "/err";
constexpr std::string_view kSynopsis = "vunda INPUT [OUTPUT | /err]";

// The fields that `arrangement` puts on the upper and the lower line, as
// the help says them: "1 3 5 / 2 4 6".
std::string FieldsOf(SplitArrangement arrangement) {
  // The enumerator's value is the row index into the layout, so the order of SplitArrangement must
  // match the layout's rows.
  const auto row = static_cast<std::size_t>(arrangement);
  std::string upper, lower;
  // Upper fields carry a trailing space and lower ones a leading space, which leaves one space on
  // each side of the slash.
  for (std::size_t slot = 0; slot < kRecordLayout.slots(); ++slot) {
    upper += std::to_string(kRecordLayout.UpperField(row, slot)) + " ";
    lower += " " + std::to_string(kRecordLayout.LowerField(row, slot));
  }
  return upper + "/" + lower;
}

// At most 24 lines, what a user at the prompt needs; `man vunda` has the
// rest. The platform fills in its own words.
std::string Usage() {
  const PlatformWords words = HelpWords();
  return "Usage: " + std::string(kSynopsis) +
         "\n"
         "Splits every wide record line (Q or R, " +
         std::to_string(kRecordLayout.narrow_wide_boundary + 1) +
         " bytes or more) of a\n"
         "fixed-column listing into a narrow pair, joins every matching\n"
         "narrow pair (same key) back into one wide line, and copies all\n"
         "other lines unchanged.\n"
         "\n"
         "  vunda INPUT          convert INPUT in place, fields " +
         FieldsOf(SplitArrangement::Interleaved) +
         "\n"
         "  vunda INPUT /err     convert INPUT in place, fields " +
         FieldsOf(SplitArrangement::Block) +
         "\n"
         "  vunda INPUT OUTPUT   write the conversion to OUTPUT, INPUT "
         "untouched\n"
         "One file a run: further names are refused, and vunda *.lst is "
         "never\n"
         "the way to convert several. Run it once a file:\n  " +
         std::string(words.loop) +
         "\n"
         "\n"
         "A failure shows a line on standard error that says why, then a\n"
         "notice in Czech on " +
         std::string(words.terminal) +
         ", and waits for one key\n"
         "(without one, the notice goes to standard error and nothing "
         "waits).\n"
         "\n"
         "Exit status: 0 done; 1 the notice; 101 disk full; 150, 152, 162 "
         "a\n"
         "device fault; other: the I/O stop (\"Runtime error NNN at ...\"), "
         "NNN "
         "being\n" +
         std::string(words.error_numbers) +
         "; 203 out of memory; 255 a break key\n(" +
         std::string(words.break_keys) +
         ").\n\nMore: " + std::string(words.manual) + "\n";
}

}  // namespace

Resolution ResolveRunPlan(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty())
    return {std::nullopt,
            "no input file named; usage: " + std::string(kSynopsis)};
  // `a /err b` passes with b ignored, `a b /err` gets the reason about combining, and `a b c` the
  // one about too many names.
  if (args.size() > 2 && args[1] != kBlockSwitch)
    return {std::nullopt,
            args[2] == kBlockSwitch
                ? "/err cannot be combined with an output name"
                : "too many names: vunda converts one file a run; for "
                  "several, run it once a file: " +
                      std::string(HelpWords().loop)};
  RunPlan plan;
  plan.input_name = args[0];
  std::string output_name = args.size() > 1 ? args[1] : "";
  // Clearing the name sends the switch into the in-place branch below; otherwise "/err" would
  // become the name of the written file.
  if (output_name == kBlockSwitch) {
    plan.arrangement = SplitArrangement::Block;
    output_name.clear();
  }
  // An explicitly empty output name counts as none. `a.lst vunda.tmp` writes vunda.tmp and then
  // replaces a.lst, while `a.lst ./a.lst` differs as text and leaves replaced_name unset.
  if (output_name.empty() || output_name == plan.input_name ||
      output_name == kTempName)
    plan.ReplaceThroughTemp(plan.input_name);
  else
    plan.written_name = output_name;
  return {plan, ""};
}

std::optional<std::string> HelpOrVersionText(
    const std::vector<std::string>& args) {
  // No value means that the arguments are to be resolved as a run.
  if (args.size() != 1)
    return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h")
    return Usage();
  if (args[0] == "--version")
    return std::string("vunda ") + VUNDA_VERSION + "\n";
  return std::nullopt;
}

}  // namespace vunda
