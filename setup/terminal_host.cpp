/*
 * Runs the dialog as a numbered text menu. NextAction draws it through Show, which follows the
 * fixed layout in View and records which control each number stands for. It then prompts until the
 * answer makes one click or selection, which it returns for the caller to carry out; the dialog is
 * only read here. Numbers hold only for the latest drawing, since hidden controls and a closed
 * expert section take none. The end of input ends NextAction with false but answers a question
 * with yes.
 */
#include "setup/terminal_host.h"

#include <cctype>
#include <string>

namespace {

// One line of the terminal view: a control, and the label shown before it.
struct ViewRow {
  int id;
  int label;  // control whose text labels this one; 0 for none
  int indent;
};

// A section without a group prints no heading, just its rows. The title check box takes the
// heading line and gets the number there, so it isn't repeated in rows.
struct ViewSection {
  int group;  // group box, 0 for none
  int title;  // check box sitting in the group's title, 0 for none
  bool expert;
  std::vector<ViewRow> rows;
};

// Built on the first call and shared afterwards. The order here is both the order on screen and
// the order of numbering.
const std::vector<ViewSection>& View() {
  static const std::vector<ViewSection> view = {
      {kIdDisplayGroup,
       0,
       false,
       {{kIdAdapter, 0, 1},
        {kIdDriverVersion, 0, 1},
        {kIdVideoMemory, 0, 1},
        {kIdResolution, kIdResolutionLabel, 1},
        {kIdAntialias, kIdAntialiasLabel, 1}}},
      {0, 0, false, {{kIdAutodetect, 0, 0}}},
      {kIdFullscreenGroup,
       kIdFullscreen,
       false,
       {{kIdTripleBuffer, 0, 1},
        {kIdVsync, 0, 1},
        {kIdRefresh, kIdRefreshLabel, 1},
        {kIdDepth, kIdDepthLabel, 1}}},
      {kIdTextureGroup,
       0,
       false,
       {{kIdTexTruecolor, 0, 1}, {kIdTexLowDetail, 0, 1}, {kIdTexCompressed, 0, 1}}},
      {kIdLightmapGroup, 0, false, {{kIdLightmapTruecolor, 0, 1}}},
      {kIdSoundGroup,
       kIdSound,
       false,
       {{kIdSpeakers, 0, 1}, {kIdSwMixing, 0, 1}, {kIdNoEax, 0, 1}}},
      {0, 0, false, {{kIdExpert, 0, 0}}},
      {kIdExpertGroup,
       0,
       true,
       {{kIdHwTnl, 0, 1},
        {kIdSuspend, 0, 1},
        {kIdMultipass, 0, 1},
        {kIdClipAlways, 0, 1},
        {kIdWBuffer, 0, 1},
        {kIdLanguage, kIdLanguageLabel, 1}}},
      {0, 0, false, {{kIdExit, 0, 0}, {kIdSave, 0, 0}}},
  };
  return view;
}

// Dialog texts carry padding such as " Display " that would upset the layout here. Text of blanks
// alone becomes empty. The casts matter because isspace is undefined for negative char values.
std::string TrimTerminalText(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Texts break lines with "\n\r"; a terminal needs only the line feed.
std::string Plain(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

std::string Text(const SetupDialog& d, int id) {
  const SetupControl* c = d.Control(id);
  return c ? TrimTerminalText(Plain(c->text)) : std::string();
}

}  // namespace

// Fails only when nothing is left to read; a last line without a line feed still counts. Trimming
// also drops a carriage return at the end, and a blank line succeeds with empty text.
bool TerminalSetupHost::ReadLine(std::string& line) {
  if (!std::getline(in_, line)) return false;
  line = TrimTerminalText(line);
  return true;
}

void TerminalSetupHost::Show(const SetupDialog& d, std::vector<int>& numbered) {
  // Emptied first because NextAction draws again into the same vector.
  numbered.clear();
  // Records the control and returns its number in one step, so call it exactly once per numbered
  // line. Numbers are padded to three places plus two spaces: control 7 shows as "  7  ".
  auto number = [&](int id) {
    numbered.push_back(id);
    std::string n = std::to_string(numbered.size());
    return std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n + "  ";
  };
  auto state = [&](const SetupControl& c) { return c.enabled ? std::string() : "  (unavailable)"; };

  out_ << "\n" << TrimTerminalText(Plain(d.Caption())) << "\n";
  for (const ViewSection& section : View()) {
    // Skipped before any number is given out, so opening the expert section shifts the numbers of
    // the controls after it.
    if (section.expert && !d.ExpertOpen()) continue;
    if (section.group) {
      if (section.title) {
        const SetupControl* t = d.Control(section.title);
        out_ << number(section.title) << (t->checked ? "[x] " : "[ ] ") << Text(d, section.group)
             << state(*t) << "\n";
      } else {
        out_ << "     " << Text(d, section.group) << "\n";
      }
    }
    for (const ViewRow& row : section.rows) {
      const SetupControl* c = d.Control(row.id);
      // Hidden controls take no number, which keeps the choices free of gaps.
      if (!c || !c->visible) continue;
      std::string pad(static_cast<size_t>(row.indent) * 4, ' ');
      if (c->kind == SetupControlKind::kReadOnlyEdit) {
        // Five spaces stand in for the number column, as this text can't be chosen.
        out_ << "     " << pad << c->text << "\n";
        continue;
      }
      out_ << number(row.id) << pad;
      if (c->IsCheck()) {
        out_ << (c->checked ? "[x] " : "[ ] ") << Text(d, row.id);
      } else if (c->IsList()) {
        if (row.label) out_ << Text(d, row.label) << ": ";
        std::string sel = TrimTerminalText(d.SelectedText(row.id));
        out_ << (sel.empty() ? "(none)" : sel) << "  ...";
      } else {
        out_ << "< " << Text(d, row.id) << " >";
      }
      // An unavailable control keeps its number and is only marked.
      out_ << state(*c) << "\n";
    }
  }
}

bool TerminalSetupHost::NextAction(const SetupDialog& dialog, SetupAction& action) {
  std::vector<int> numbered;
  Show(dialog, numbered);
  for (;;) {
    out_ << "Choose 1-" << numbered.size() << " (q closes): " << std::flush;
    std::string line;
    if (!ReadLine(line)) return false;
    if (line.empty()) continue;
    if (line == "q" || line == "Q") {
      // Closing is passed on as a click on the exit button, so it takes the same path as choosing
      // that button.
      action.kind = SetupAction::kClick;
      action.control = kIdExit;
      return true;
    }
    size_t n = 0;
    // The order of the tests matters: only one to four digits reach stoul, so it can neither throw
    // nor overflow. "0" and "12a" are both refused.
    if (line.find_first_not_of("0123456789") != std::string::npos || line.size() > 4 ||
        (n = std::stoul(line)) < 1 || n > numbered.size()) {
      out_ << "Please enter a number from 1 to " << numbered.size() << ".\n";
      continue;
    }
    int id = numbered[n - 1];
    const SetupControl* c = dialog.Control(id);
    // Clicks are returned even for an unavailable control; only lists are tested for use here,
    // before their items are printed.
    if (!c->IsList()) {
      action.kind = SetupAction::kClick;
      action.control = id;
      return true;
    }
    if (!dialog.CanUse(id) || c->items.empty()) {
      out_ << "There is nothing to choose there now.\n";
      continue;
    }
    for (size_t i = 0; i < c->items.size(); ++i)
      out_ << (static_cast<int>(i) == c->selection ? "  * " : "    ") << (i + 1) << "  "
           << TrimTerminalText(c->items[i].text) << "\n";
    out_ << "Item 1-" << c->items.size() << " (Enter keeps the current one): " << std::flush;
    if (!ReadLine(line)) return false;
    size_t item = 0;
    // Enter, a non-number and a number out of range all drop the choice: the dialog is drawn again
    // and the main prompt returns.
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos ||
        line.size() > 4 || (item = std::stoul(line)) < 1 || item > c->items.size()) {
      Show(dialog, numbered);
      continue;
    }
    action.kind = SetupAction::kSelect;
    action.control = id;
    // Items are shown from 1 but selected from 0, so answering 2 gives index 1.
    action.index = static_cast<int>(item - 1);
    return true;
  }
}

void TerminalSetupHost::Refused(const SetupDialog&, const SetupAction&) {
  out_ << "That cannot be changed now.\n";
}

bool TerminalSetupHost::AskYesNo(const std::string& caption, const std::string& text) {
  out_ << "\n" << TrimTerminalText(caption) << ": " << Plain(text) << "\n";
  for (;;) {
    out_ << "[y/n]: " << std::flush;
    std::string line;
    // Without this exit the loop would prompt forever once input has ended. Other answers, blank
    // ones included, just repeat the prompt.
    if (!ReadLine(line)) return true;
    if (line == "y" || line == "Y" || line == "yes") return true;
    if (line == "n" || line == "N" || line == "no") return false;
  }
}

void TerminalSetupHost::ShowError(const std::string& caption, const std::string& text) {
  out_ << "\n" << TrimTerminalText(caption) << ": " << Plain(text) << "\n";
}
