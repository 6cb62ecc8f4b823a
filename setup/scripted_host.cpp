/*
 * Turns a text script into steps and plays them to the setup dialog as if a person used it.
 * ParseSetupScript checks the syntax and builds the steps; NextAction then hands out one click or
 * selection per call, looking at the dialog's current state to decide what is needed. Answers are
 * queued on the way and taken by AskYesNo. The first failure, found here or reported through
 * Refused, is kept in error_, and from then on NextAction only asks for an abort.
 */
#include "setup/scripted_host.h"

#include <cctype>
#include <sstream>

namespace {

struct Name {
  const char* word;
  int control;
  SetupScriptStep::Kind kind;
};

// The words are compared with squeezed input, so they must be written in lower case and without
// blanks here, or they could never match.
const Name kNames[] = {
    {"adapter", kIdAdapter, SetupScriptStep::kSelect},
    {"resolution", kIdResolution, SetupScriptStep::kSelect},
    {"antialiasing", kIdAntialias, SetupScriptStep::kSelect},
    {"refresh", kIdRefresh, SetupScriptStep::kSelect},
    {"depth", kIdDepth, SetupScriptStep::kSelect},
    {"speakers", kIdSpeakers, SetupScriptStep::kSelect},
    {"language", kIdLanguage, SetupScriptStep::kSelect},
    {"fullscreen", kIdFullscreen, SetupScriptStep::kSet},
    {"triple-buffering", kIdTripleBuffer, SetupScriptStep::kSet},
    {"vsync", kIdVsync, SetupScriptStep::kSet},
    {"texture-truecolor", kIdTexTruecolor, SetupScriptStep::kSet},
    {"low-detail", kIdTexLowDetail, SetupScriptStep::kSet},
    {"compressed", kIdTexCompressed, SetupScriptStep::kSet},
    {"lightmap-truecolor", kIdLightmapTruecolor, SetupScriptStep::kSet},
    {"sound", kIdSound, SetupScriptStep::kSet},
    {"software-mixing", kIdSwMixing, SetupScriptStep::kSet},
    {"disable-eax", kIdNoEax, SetupScriptStep::kSet},
    {"hardware-tnl", kIdHwTnl, SetupScriptStep::kSet},
    {"suspend", kIdSuspend, SetupScriptStep::kSet},
    {"multipass", kIdMultipass, SetupScriptStep::kSet},
    {"clip-always", kIdClipAlways, SetupScriptStep::kSet},
    {"wbuffer", kIdWBuffer, SetupScriptStep::kSet},
    {"save", kIdSave, SetupScriptStep::kPress},
    {"exit", kIdExit, SetupScriptStep::kPress},
    {"autodetect", kIdAutodetect, SetupScriptStep::kPress},
    {"expert", kIdExpert, SetupScriptStep::kPress},
};

// The test e > b stops the second loop on a text of blanks only, which gives an empty string. The
// cast to unsigned char is needed because std::isspace is undefined for negative values.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Lower case without blanks: " 1024 x  768" and "1024x768" are one item.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string ListOfItems(const SetupControl& c) {
  std::string out;
  for (const SetupListItem& item : c.items) {
    if (!out.empty()) out += ", ";
    out += Trim(item.text);
  }
  return out.empty() ? "no items" : out;
}

}  // namespace

bool ParseSetupScript(const std::string& text, std::vector<SetupScriptStep>& steps,
                      std::string& error) {
  // On a syntax error the steps parsed so far stay in the vector, so the result is usable only
  // when true is returned.
  steps.clear();
  std::string command;
  int number = 0;
  // Handles one command. Blank ones and comments succeed without using up a number, so in "#
  // start; save" the save is command 1; the semicolon ends a comment too.
  auto parse_one = [&](const std::string& raw) -> bool {
    std::string cmd = Trim(raw);
    if (cmd.empty() || cmd[0] == '#') return true;
    ++number;
    std::istringstream words(cmd);
    std::string word, rest;
    // Splits at the first blank: "resolution 1024 x 768" gives the word "resolution" and the rest
    // "1024 x 768".
    words >> word;
    std::getline(words, rest);
    rest = Trim(rest);
    std::string key = Squeeze(word);
    SetupScriptStep step;
    step.line = number;
    step.text = cmd;
    auto fail = [&](const std::string& why) {
      error = "command " + std::to_string(number) + " \"" + cmd + "\": " + why;
      return false;
    };
    // Handled before the table lookup because an answer belongs to no control.
    if (key == "answer") {
      std::string a = Squeeze(rest);
      if (a != "yes" && a != "no") return fail("answer yes or answer no");
      step.kind = SetupScriptStep::kAnswer;
      step.on = a == "yes";
      steps.push_back(step);
      return true;
    }
    const Name* name = nullptr;
    for (const Name& n : kNames)
      if (key == n.word) name = &n;
    if (!name) return fail("unknown command");
    step.kind = name->kind;
    step.control = name->control;
    switch (name->kind) {
      case SetupScriptStep::kSelect:
        if (rest.empty()) return fail("the item to select is missing");
        // "#3" selects the third item. The order of the tests matters: std::stoi throws on text
        // without digits and on overflow, so it runs only after the text is known to be one to
        // four digits. "#0" is refused because 0 means selection by text.
        if (rest[0] == '#') {
          std::string digits = rest.substr(1);
          if (digits.empty() || digits.size() > 4 ||
              digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1)
            return fail("an item position is #1, #2, ...");
          step.position = std::stoi(digits);
        } else {
          // Squeezed once here; NextAction squeezes the list items the same way before comparing.
          step.item = Squeeze(rest);
        }
        break;
      case SetupScriptStep::kSet: {
        std::string v = Squeeze(rest);
        if (v != "on" && v != "off") return fail("on or off is missing");
        // Keeps the wanted state, not a click: whether a click is needed is known only when the
        // step runs.
        step.on = v == "on";
        break;
      }
      case SetupScriptStep::kPress:
        if (!rest.empty()) return fail("takes no argument");
        break;
      // No row of the table has this kind, as answers have returned above; the case completes the
      // switch.
      case SetupScriptStep::kAnswer: break;
    }
    steps.push_back(step);
    return true;
  };
  for (char c : text) {
    if (c == '\n' || c == ';') {
      if (!parse_one(command)) return false;
      command.clear();
    } else {
      command += c;
    }
  }
  // The last command needs no separator. After a closing newline the remainder is empty, which
  // parse_one accepts.
  return parse_one(command);
}

// The log stream is not owned and, unless null, must outlive the host.
ScriptedSetupHost::ScriptedSetupHost(std::vector<SetupScriptStep> steps, std::ostream* log)
    : steps_(std::move(steps)), log_(log) {}

void ScriptedSetupHost::Log(const std::string& line) {
  // The transcript keeps the line unchanged; only the copy for the stream loses its carriage
  // returns.
  transcript_.push_back(line);
  if (!log_) return;
  std::string shown;
  for (char c : line)
    if (c != '\r') shown += c;  // the texts break lines with "\n\r"
  *log_ << "setup: " << shown << "\n";
}

// True means action is filled in, false that the script is used up. Answers and settings that
// already hold are consumed in the loop without an action, so one call may pass several steps.
bool ScriptedSetupHost::NextAction(const SetupDialog& dialog, SetupAction& action) {
  if (!error_.empty()) {
    action.kind = SetupAction::kAbort;
    return true;
  }
  while (next_ < steps_.size()) {
    const SetupScriptStep& step = steps_[next_++];
    // next_ has already moved on, so it equals the 1-based number of the running step, which
    // Refused uses to name the command.
    current_ = next_;
    switch (step.kind) {
      // The answer is only queued, so in a script it has to stand before the command that raises
      // the question.
      case SetupScriptStep::kAnswer: answers_.push_back(step.on); continue;
      case SetupScriptStep::kPress:
        action.kind = SetupAction::kClick;
        action.control = step.control;
        return true;
      case SetupScriptStep::kSet: {
        const SetupControl* c = dialog.Control(step.control);
        // A click flips the box, so clicking one already in the wanted state would undo it. A
        // control that is not found is not skipped: the click is still sent.
        if (c && c->checked == step.on) continue;  // already so
        action.kind = SetupAction::kClick;
        action.control = step.control;
        return true;
      }
      case SetupScriptStep::kSelect: {
        const SetupControl* c = dialog.Control(step.control);
        // Position 3 becomes index 2; a position past the end leaves -1. By text the first
        // matching item wins, because the loop stops once index is set.
        int index = -1;
        if (c && step.position > 0) {
          if (step.position <= static_cast<int>(c->items.size())) index = step.position - 1;
        } else if (c) {
          for (size_t i = 0; i < c->items.size() && index < 0; ++i)
            if (Squeeze(c->items[i].text) == step.item) index = static_cast<int>(i);
        }
        // A missing item ends the run instead of being skipped, since later commands may depend on
        // it. The message lists the items to help correct the script.
        if (index < 0) {
          error_ = "command " + std::to_string(step.line) + " \"" + step.text +
                   "\": no such item (the list holds: " + (c ? ListOfItems(*c) : "nothing") + ")";
          Log("script stopped: " + error_);
          action.kind = SetupAction::kAbort;
          return true;
        }
        action.kind = SetupAction::kSelect;
        action.control = step.control;
        action.index = index;
        return true;
      }
    }
  }
  // No step is running any more, so a later refusal is not blamed on the last command.
  current_ = 0;
  return false;
}

void ScriptedSetupHost::Refused(const SetupDialog&, const SetupAction&) {
  // Keeps the first error, which is the one that stopped the script.
  if (!error_.empty()) return;
  if (current_ == 0) {
    error_ = "an action was refused";
  } else {
    const SetupScriptStep& step = steps_[current_ - 1];
    error_ = "command " + std::to_string(step.line) + " \"" + step.text +
             "\": the control cannot be used now";
  }
  Log("script stopped: " + error_);
}

bool ScriptedSetupHost::AskYesNo(const std::string& caption, const std::string& text) {
  bool yes = true;  // the first button when the script gives no answer
  // Each question uses up one answer, in the order the script gave them.
  if (!answers_.empty()) {
    yes = answers_.front();
    answers_.pop_front();
  }
  Log(caption + ": " + text + (yes ? " -> yes" : " -> no"));
  return yes;
}

// Only logged: error_ stays as it is, so an error shown by the dialog does not by itself stop the
// script.
void ScriptedSetupHost::ShowError(const std::string& caption, const std::string& text) {
  Log(caption + ": " + text);
}
