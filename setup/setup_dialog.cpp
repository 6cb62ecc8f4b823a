/*
 * Runs the setup dialog as plain data, without a window: controls are records in a vector, and the
 * settings live in record_. A user action first changes its control, then goes to Command, which
 * copies the new state into record_ and applies the rules between settings. RefreshControls goes
 * the other way and rebuilds the controls from record_. ReadRecord has to come before Start, which
 * detects settings when no stored record was found. Save, Cancel, Abort and FatalError finish
 * through End, after which actions are refused.
 */
#include "setup/setup_dialog.h"

#include <algorithm>
#include <cctype>

const char kSetupSaveFailedText[] = "The settings could not be saved.";

namespace {

using K = SetupControlKind;

// A row's text comes from text when that is set, otherwise from string_id; rows with string_id 0
// and no text have no label of their own.
struct TemplateRow {
  int id;
  K kind;
  SetupRect rect;
  int string_id;
  const char* text;  // text of controls without a string
};

// The y position has a meaning beyond layout: rows from kExpertTop down belong to the expert
// section, so moving a row across that line changes when it can be used. A string may serve
// several rows, as 20 does for both true-colour toggles.
const TemplateRow kTemplate[] = {
    {kIdDisplayGroup, K::kGroupBox, {5, 5, 115, 90}, 1, nullptr},
    {kIdAdapter, K::kDropList, {10, 15, 105, 69}, 0, nullptr},
    {kIdDriverVersion, K::kReadOnlyEdit, {10, 29, 102, 12}, 0, nullptr},
    {kIdVideoMemory, K::kReadOnlyEdit, {10, 40, 102, 12}, 0, nullptr},
    {kIdResolutionLabel, K::kStaticText, {10, 58, 37, 8}, 3, nullptr},
    {kIdResolution, K::kDropList, {50, 55, 65, 75}, 0, nullptr},
    {kIdAntialiasLabel, K::kStaticText, {10, 77, 70, 8}, 4, nullptr},
    {kIdAntialias, K::kDropList, {80, 75, 35, 51}, 0, nullptr},
    {kIdAutodetect, K::kPushButton, {5, 100, 115, 15}, 5, nullptr},
    {kIdExit, K::kPushButton, {5, 133, 115, 15}, 6, nullptr},
    {kIdSave, K::kDefaultButton, {5, 153, 115, 15}, 7, nullptr},
    {kIdPicture, K::kPicture, {134, 5, 109, 71}, 0, nullptr},
    {kIdFullscreenGroup, K::kGroupBox, {130, 91, 115, 77}, 11, nullptr},
    {kIdFullscreen, K::kCheckBox, {136, 91, 9, 8}, 0, nullptr},
    {kIdTripleBuffer, K::kToggle, {135, 101, 105, 11}, 12, nullptr},
    {kIdVsync, K::kToggle, {135, 116, 105, 11}, 13, nullptr},
    {kIdRefreshLabel, K::kStaticText, {135, 134, 46, 8}, 14, nullptr},
    {kIdRefresh, K::kDropList, {190, 131, 50, 64}, 0, nullptr},
    {kIdDepthLabel, K::kStaticText, {138, 151, 31, 8}, 15, nullptr},
    {kIdDepth, K::kDropList, {190, 150, 50, 58}, 0, nullptr},
    {kIdTextureGroup, K::kGroupBox, {256, 5, 115, 55}, 19, nullptr},
    {kIdTexTruecolor, K::kToggle, {261, 15, 105, 11}, 20, nullptr},
    {kIdTexLowDetail, K::kToggle, {261, 30, 105, 11}, 21, nullptr},
    {kIdTexCompressed, K::kToggle, {261, 45, 105, 11}, 22, nullptr},
    {kIdLightmapGroup, K::kGroupBox, {256, 62, 115, 27}, 23, nullptr},
    {kIdLightmapTruecolor, K::kToggle, {261, 74, 105, 11}, 20, nullptr},
    {kIdSoundGroup, K::kGroupBox, {256, 92, 115, 58}, 24, nullptr},
    {kIdSound, K::kCheckBox, {261, 92, 9, 8}, 0, nullptr},
    {kIdSpeakers, K::kDropList, {261, 103, 106, 69}, 0, nullptr},
    {kIdSwMixing, K::kToggle, {261, 120, 105, 11}, 25, nullptr},
    {kIdNoEax, K::kToggle, {261, 134, 105, 11}, 26, nullptr},
    {kIdExpert, K::kPushButton, {256, 153, 115, 15}, 28, nullptr},
    {kIdExpertGroup, K::kGroupBox, {7, 171, 364, 40}, 8, nullptr},
    {kIdHwTnl, K::kToggle, {15, 181, 110, 11}, 9, nullptr},
    {kIdSuspend, K::kToggle, {15, 196, 110, 11}, 10, nullptr},
    {kIdMultipass, K::kToggle, {135, 181, 110, 11}, 16, nullptr},
    {kIdClipAlways, K::kToggle, {135, 196, 52, 11}, 17, nullptr},
    {kIdWBuffer, K::kToggle, {193, 196, 52, 11}, 18, nullptr},
    {kIdLanguage, K::kDropList, {264, 194, 100, 115}, 0, nullptr},
    {kIdLanguageLabel, K::kStaticText, {265, 182, 35, 8}, 0, "Language:"},
};

// The top of the expert section in dialog units.
constexpr int kExpertTop = 171;

// Texts set from the string table when the dialog starts, in this order.
const int kStartTexts[] = {kIdAutodetect,
                           kIdExit,
                           kIdSave,
                           kIdHwTnl,
                           kIdSuspend,
                           kIdTripleBuffer,
                           kIdVsync,
                           kIdMultipass,
                           kIdClipAlways,
                           kIdWBuffer,
                           kIdTexTruecolor,
                           kIdTexLowDetail,
                           kIdTexCompressed,
                           kIdLightmapTruecolor,
                           kIdSwMixing,
                           kIdNoEax,
                           kIdDisplayGroup,
                           kIdResolutionLabel,
                           kIdAntialiasLabel,
                           kIdExpertGroup,
                           kIdFullscreenGroup,
                           kIdRefreshLabel,
                           kIdDepthLabel,
                           kIdTextureGroup,
                           kIdLightmapGroup,
                           kIdSoundGroup};

// Names the controls whose state ToggleRule copies into the record. A new check control has to be
// added here, in ToggleRule and in RefreshControls; left out here, its click would change the box
// but not the record.
bool IsToggleCommand(int id) {
  switch (id) {
    case kIdFullscreen:
    case kIdTripleBuffer:
    case kIdSound:
    case kIdTexLowDetail:
    case kIdVsync:
    case kIdTexTruecolor:
    case kIdLightmapTruecolor:
    case kIdTexCompressed:
    case kIdSuspend:
    case kIdHwTnl:
    case kIdNoEax:
    case kIdSwMixing:
    case kIdClipAlways:
    case kIdMultipass:
    case kIdWBuffer: return true;
    default: return false;
  }
}

// Works byte by byte, for comparing only; the cast keeps std::tolower away from negative values.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<SetupControl> SetupDialogTemplate() {
  std::vector<SetupControl> out;
  for (const TemplateRow& row : kTemplate) {
    SetupControl c;
    c.id = row.id;
    c.kind = row.kind;
    c.rect = row.rect;
    c.string_id = row.string_id;
    // Only the resolution list is sorted; the others keep the order in which items are added.
    c.sorted = row.id == kIdResolution;
    // The top edge decides: the speaker list at y 103 stays in the main part, the language list at
    // 194 goes with the expert section.
    c.expert = row.rect.y >= kExpertTop;
    // The language list and its label start hidden, and CanUse refuses a control while it is not
    // visible.
    c.visible = row.id != kIdLanguage && row.id != kIdLanguageLabel;
    if (row.text)
      c.text = row.text;
    else if (const char* t = SetupStringText(row.string_id))
      c.text = t;
    out.push_back(std::move(c));
  }
  return out;
}

// DisplaySource is abstract and kept by reference, so it must outlive the dialog. The record
// starts with the defaults and keeps them unless ReadRecord finds a valid one.
SetupDialog::SetupDialog(DisplaySource& display, SettingsStore& store, SetupStringSource& strings,
                         SetupMessages& messages)
    : display_(display),
      store_(store),
      strings_(strings),
      messages_(messages),
      record_(DefaultSetupRecord()),
      controls_(SetupDialogTemplate()) {
  if (const char* t = SetupStringText(40)) caption_ = t;
}

SetupDialog::~SetupDialog() { ReleaseD3D(); }

// ---- controls ----

SetupControl* SetupDialog::Find(int id) {
  // Null for an unknown id. The helpers below test for it, so a call with a wrong id does nothing.
  for (SetupControl& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const SetupControl* SetupDialog::Control(int id) const {
  for (const SetupControl& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

std::string SetupDialog::SelectedText(int id) const {
  const SetupControl* c = Control(id);
  if (!c || c->selection < 0 || c->selection >= static_cast<int>(c->items.size())) return {};
  return c->items[c->selection].text;
}

void SetupDialog::ResetContent(int id) {
  if (SetupControl* c = Find(id)) {
    // The selection is an index into the items, so it has to be cleared with them.
    c->items.clear();
    c->selection = -1;
  }
}

// Returns the position the item got, or -1 without such a control. In a sorted list that position
// can be anywhere, so callers must not take it for the last one.
int SetupDialog::AddString(int id, const std::string& text, int64_t data) {
  SetupControl* c = Find(id);
  if (!c) return -1;
  size_t pos = c->items.size();
  // The order is that of characters, not numbers: "1024" comes before "640". Equal texts keep the
  // order in which they were added.
  if (c->sorted) {
    // After every item whose text does not sort after the new one.
    std::string key = Lower(text);
    pos = 0;
    while (pos < c->items.size() && Lower(c->items[pos].text) <= key) ++pos;
  }
  // With item 2 selected, an insertion at 1 moves the selection to 3. No selection is -1, which is
  // below any position and so stays.
  c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(pos), SetupListItem{text, data});
  // The selection stays on its item.
  if (c->selection >= static_cast<int>(pos)) ++c->selection;
  return static_cast<int>(pos);
}

// An index out of range clears the selection instead of being cut to the nearest item.
void SetupDialog::SetCurSel(int id, int index) {
  if (SetupControl* c = Find(id))
    c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

int SetupDialog::GetCurSel(int id) const {
  const SetupControl* c = Control(id);
  return c ? c->selection : -1;
}

int64_t SetupDialog::GetItemData(int id, int index) const {
  const SetupControl* c = Control(id);
  // A bad index gives kNoItemData, so the -1 of GetCurSel may be passed in without a test.
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return kNoItemData;
  return c->items[index].data;
}

void SetupDialog::Check(int id, bool on) {
  if (SetupControl* c = Find(id)) c->checked = on;
}

bool SetupDialog::IsChecked(int id) const {
  const SetupControl* c = Control(id);
  return c && c->checked;
}

void SetupDialog::Enable(int id, bool on) {
  if (SetupControl* c = Find(id)) c->enabled = on;
}

void SetupDialog::SetControlText(int id, const std::string& text) {
  if (SetupControl* c = Find(id)) c->text = text;
}

bool SetupDialog::SetItemText(int id, int string_id) {
  std::string text;
  // A string that cannot be loaded leaves the old text in place, which at the start is the one
  // from the template.
  if (!LoadSetupString(strings_, string_id, text)) return false;
  SetControlText(id, text);
  return true;
}

std::string SetupDialog::CodeString(int id) { return SetupCodeString(strings_, id); }

// ---- what a person can do ----

bool SetupDialog::CanUse(int id) const {
  const SetupControl* c = Control(id);
  if (ended_ || !c || !c->visible || !c->enabled) return false;
  if (c->expert && !expert_open_) return false;  // cut off with the section
  // Labels, group boxes, the picture and the read-only fields end here with false.
  return c->IsList() || c->IsCheck() || c->IsButton();
}

bool SetupDialog::UserSelect(int id, int index) {
  if (!CanUse(id)) return false;
  SetupControl* c = Find(id);
  if (!c->IsList() || index < 0 || index >= static_cast<int>(c->items.size())) return false;
  // Set before Command, which reads the new choice back through GetCurSel. Choosing the item
  // already selected runs the command again.
  c->selection = index;
  Command(id, SetupNotify::kSelChange);
  return true;
}

bool SetupDialog::UserClick(int id) {
  if (!CanUse(id)) return false;
  SetupControl* c = Find(id);
  if (c->IsList()) return false;
  // Flipped before Command because ToggleRule reads the boxes, not the click. The rule may still
  // set the box back, as when the texture question is answered with no.
  if (c->IsCheck()) c->checked = !c->checked;
  Command(id, SetupNotify::kClicked);
  return true;
}

void SetupDialog::Abort() {
  // The result is -1 as after Cancel; aborted_ tells the two apart. No question is asked.
  aborted_ = true;
  End(-1);
}

void SetupDialog::End(int result) {
  // Only marks the dialog as ended. The code that called End runs on, and CanUse and Command
  // refuse from now on.
  ended_ = true;
  result_ = result;
}

// ---- the record ----

void SetupDialog::ReadRecord() {
  // Cleared first, so that each early return reports no record and leaves record_ as it was.
  record_found_ = false;
  std::vector<uint8_t> stored;
  if (!store_.Read(kSetupKeyPath, kSetupValueName, stored)) return;
  if (!IsSetupRecordValid(stored)) return;
  // Decoded into a copy, so a failure in FromBytes cannot leave record_ half filled.
  S_setup_record r = DefaultSetupRecord();
  if (!r.FromBytes(stored.data(), stored.size())) return;
  record_ = r;
  record_found_ = true;
}

void SetupDialog::Save() {
  auto bytes = record_.ToBytes();
  if (store_.Write(kSetupKeyPath, kSetupValueName,
                   std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    saved_ = true;
    End(0);
    return;
  }
  // The settings are not stored: say so and stay open, so the person can try
  // again or leave.
  save_failed_ = true;
  messages_.ShowError(CodeString(35), kSetupSaveFailedText);
}

// Asks only when leaving would lose something: the record is compared byte by byte with the stored
// one, or with the defaults when none of the right size is stored. A freshly detected record that
// differs from the defaults therefore raises the question too.
void SetupDialog::Cancel() {
  auto current = record_.ToBytes();
  std::vector<uint8_t> compare(current.size());
  auto defaults = DefaultSetupRecord().ToBytes();
  std::copy(defaults.begin(), defaults.end(), compare.begin());
  std::vector<uint8_t> stored;
  // The size test is needed for more than validity: std::equal below reads as many bytes from
  // compare as current has.
  if (store_.Read(kSetupKeyPath, kSetupValueName, stored) && stored.size() == kSetupRecordSize)
    compare = stored;
  // The question is put only when the bytes differ; "no" keeps the dialog open with its changes.
  if (!std::equal(current.begin(), current.end(), compare.begin()) &&
      !messages_.AskYesNo(CodeString(38), CodeString(39)))
    return;
  End(-1);
}

// ---- start and commands ----

void SetupDialog::Start() {
  std::string caption;
  if (LoadSetupString(strings_, 40, caption)) caption_ = caption;
  // Loads the texts again through strings_, which may give other wording than the template; where
  // a string is missing the template's text remains.
  for (int id : kStartTexts)
    if (const SetupControl* c = Control(id)) SetItemText(id, c->string_id);
  ToggleExpert();
  // Detection runs only without a stored record, so it does not overwrite what the person saved.
  if (!record_found_) {
    video_memory_mb_ = GetVideoMemoryMB();
    Autodetect();
  }
  // FatalError shows the message and marks the end but does not leave Start, so the controls are
  // still filled below.
  if (!EnumAdapters()) FatalError(CodeString(36));
  if (!record_found_) FitNewRecordBelowDesktop();
  RefreshControls();
}

void SetupDialog::Command(int id, SetupNotify code) {
  if (ended_) return;
  bool selchange = code == SetupNotify::kSelChange;
  // Toggles go first and return: their rule looks at the boxes and has no use for the notification
  // code.
  if (IsToggleCommand(id)) {
    ToggleRule(id);
    return;
  }
  switch (id) {
    case kIdAdapter:
      if (selchange) {
        int64_t data = GetItemData(id, GetCurSel(id));
        if (data != kNoItemData) {
          // Only the low 8 bits are kept, so the record can name adapters 0 to 255.
          record_.adapter = static_cast<uint8_t>(data);
          FillAdapterInfo();
        }
      }
      break;
    case kIdResolution:
      if (selchange) {
        int sel = GetCurSel(id);
        // The list is sorted, so a position says nothing about the mode; the item's data is the
        // index into modes_. The range test below also drops an item without usable data.
        int64_t data = GetItemData(id, sel);
        if (data >= 0 && data < static_cast<int64_t>(modes_.size())) {
          const S_mode_entry& e = modes_[static_cast<size_t>(data)];
          record_.width = static_cast<uint32_t>(e.width);
          record_.height = static_cast<uint32_t>(e.height);
          FillRefreshRates();
          FillDepthAndAA(sel);
        }
      }
      break;
    case kIdRefresh:
      // Only the low byte is stored: 85 Hz stays 85, while 300 would become 44.
      if (selchange && GetCurSel(id) >= 0) record_.refresh = GetItemData(id, GetCurSel(id)) & 0xFF;
      break;
    case kIdDepth:
      if (selchange && GetCurSel(id) >= 0) record_.bpp = GetItemData(id, GetCurSel(id)) & 0xFF;
      break;
    case kIdAntialias:
      if (selchange && GetCurSel(id) >= 0)
        record_.antialias = static_cast<uint8_t>(GetItemData(id, GetCurSel(id)));
      break;
    case kIdSpeakers:
      if (selchange && GetCurSel(id) >= 0) {
        // Stores the position itself, because the speaker items all carry the data 0.
        record_.speakers = static_cast<uint8_t>(GetCurSel(id));
        EnableControls();
      }
      break;
    case kIdLanguage:
      if (GetCurSel(id) >= 0)
        record_.language = static_cast<uint32_t>(GetItemData(id, GetCurSel(id)));
      break;
    case kIdAutodetect:
      // The same order as in Start: detect, read the adapters, then refresh, so that the controls
      // show the final record.
      Autodetect();
      if (!EnumAdapters()) FatalError(CodeString(36));
      RefreshControls();
      break;
    case kIdExpert: ToggleExpert(); break;
    case kIdSave: Save(); break;
    case kIdExit: Cancel(); break;
    default: break;
  }
}

void SetupDialog::ToggleRule(int id) {
  // Copies all boxes, whichever was clicked, so the record cannot drift from the dialog. The id
  // matters only for the two special rules below.
  auto flag = [this](int control) -> uint8_t { return IsChecked(control) ? 1 : 0; };
  record_.fullscreen = flag(kIdFullscreen);
  record_.triple_buffer = flag(kIdTripleBuffer);
  record_.hw_tnl = flag(kIdHwTnl);
  record_.tex_truecolor = flag(kIdTexTruecolor);
  record_.tex_low_detail = flag(kIdTexLowDetail);
  record_.vsync = flag(kIdVsync);
  record_.lightmap_truecolor = flag(kIdLightmapTruecolor);
  record_.tex_compressed = flag(kIdTexCompressed);
  // Turned round: the box says "sound on", the record says "no sound", so a ticked box stores 0.
  record_.no_sound = IsChecked(kIdSound) ? 0 : 1;
  record_.sw_mixing = flag(kIdSwMixing);
  record_.no_eax = flag(kIdNoEax);
  record_.suspend_inactive = flag(kIdSuspend);
  record_.clip_always = flag(kIdClipAlways);
  record_.multipass = flag(kIdMultipass);
  record_.wbuffer = flag(kIdWBuffer);
  EnableControls();

  // Asked only when this very box was switched on, not on later clicks elsewhere. With 32 MB the
  // question appears, with 64 MB it does not. "No" takes the setting back, and the refresh unticks
  // the box.
  if (id == kIdTexTruecolor && record_.tex_truecolor == 1 && video_memory_mb_ < 64) {
    if (!messages_.AskYesNo(CodeString(38), CodeString(37))) {
      record_.tex_truecolor = 0;
      RefreshControls();
      return;
    }
  }
  // Hardware transform and lighting and multipass rendering exclude each other.
  if (record_.hw_tnl == 1 && id != kIdMultipass) {
    // The option clicked last wins. Ticking hardware transform while multipass is on comes here
    // and clears multipass.
    record_.multipass = 0;
  } else if (record_.multipass == 1) {
    // Ticking multipass while hardware transform is on comes here, because its id fails the first
    // test; without that test multipass could not be switched on.
    record_.hw_tnl = 0;
  } else {
    // Neither option is on, so nothing was changed and the boxes already match the record.
    return;
  }
  RefreshControls();
}

void SetupDialog::RefreshControls() {
  // Check sets only the box and sends no command, so filling the controls here cannot start
  // ToggleRule again.
  Check(kIdFullscreen, record_.fullscreen);
  Check(kIdTripleBuffer, record_.triple_buffer);
  Check(kIdHwTnl, record_.hw_tnl);
  // A stored record may have both options on; hardware transform then wins. This has to happen
  // before the multipass box is set further down.
  if (record_.hw_tnl == 1) record_.multipass = 0;
  Check(kIdTexTruecolor, record_.tex_truecolor);
  Check(kIdTexLowDetail, record_.tex_low_detail);
  Check(kIdVsync, record_.vsync);
  Check(kIdLightmapTruecolor, record_.lightmap_truecolor);
  Check(kIdTexCompressed, record_.tex_compressed);
  Check(kIdSound, record_.no_sound == 0);
  Check(kIdSwMixing, record_.sw_mixing);
  Check(kIdNoEax, record_.no_eax);
  Check(kIdSuspend, record_.suspend_inactive);
  Check(kIdClipAlways, record_.clip_always);
  Check(kIdMultipass, record_.multipass);

  // The record is changed along with the box, so a W-buffer setting the adapter cannot fulfil is
  // not saved again.
  if (!wbuffer_supported_) record_.wbuffer = 0;
  Check(kIdWBuffer, record_.wbuffer);
  Enable(kIdWBuffer, wbuffer_supported_);

  // Emptied first, since a refresh runs many times and AddString would otherwise repeat the items.
  ResetContent(kIdSpeakers);
  // Strings 30 to 33 land on positions 0 to 3, the values record_.speakers holds. A larger stored
  // value leaves nothing selected.
  for (int s = 30; s <= 33; ++s) AddString(kIdSpeakers, CodeString(s), 0);
  SetCurSel(kIdSpeakers, record_.speakers);

  FillDepthAndAA(-1);
  EnableControls();

  ResetContent(kIdLanguage);
  // The data, not the position, is what the record stores: language 1 is found at position 2. The
  // loop below therefore searches by data, and an unknown value selects nothing.
  AddString(kIdLanguage, "English", 0);
  AddString(kIdLanguage, "Deutch", 2);
  AddString(kIdLanguage, "Cesky", 1);
  const SetupControl* language = Control(kIdLanguage);
  for (size_t i = 0; i < language->items.size(); ++i)
    if (language->items[i].data == static_cast<int64_t>(record_.language))
      SetCurSel(kIdLanguage, static_cast<int>(i));
}

void SetupDialog::EnableControls() {
  // A disabled control keeps its state and its value in the record; it only refuses use through
  // CanUse.
  bool fullscreen = record_.fullscreen == 1;
  Enable(kIdVsync, fullscreen);
  Enable(kIdRefresh, fullscreen);
  Enable(kIdDepth, fullscreen);
  bool sound = record_.no_sound == 0;
  Enable(kIdSpeakers, sound);
  Enable(kIdSwMixing, sound);
  Enable(kIdNoEax, sound);
}

void SetupDialog::ToggleExpert() {
  if (expert_open_) {
    // Takes off exactly what opening adds, so any number of toggles leaves the height correct.
    // Closing also makes CanUse refuse the expert controls.
    window_height_ -= kExpertSectionPx;
    expert_open_ = false;
    SetItemText(kIdExpert, 27);
  } else {
    window_height_ += kExpertSectionPx;
    expert_open_ = true;
    SetItemText(kIdExpert, 28);
  }
}

void SetupDialog::FatalError(const std::string& text) {
  // The result is 0, the same as after a successful save, so fatal_ is what tells a failed start
  // apart.
  fatal_ = true;
  messages_.ShowError(CodeString(35), text);
  End(0);
}
