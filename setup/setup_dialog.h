// The setup program's dialog without a front end: its controls and their
// state, the lists built from the display hardware, the automatic detection,
// every rule that ties the controls to the settings record, and reading and
// writing the record through the settings store. A front end shows the
// controls and turns what a person does into UserSelect/UserClick calls; the
// questions and error boxes go to SetupMessages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/setup_record.h"
#include "platform/settings_store.h"
#include "setup/display_source.h"
#include "setup/setup_strings.h"

// Control ids of the dialog.
constexpr int kIdSave = 1;  // "Save and exit", the default button
constexpr int kIdExit = 2;  // "Exit", also Escape and the close box
constexpr int kIdLanguage = 1000;
constexpr int kIdSpeakers = 1001;
constexpr int kIdResolution = 1002;
constexpr int kIdRefresh = 1003;
constexpr int kIdFullscreen = 1004;
constexpr int kIdTripleBuffer = 1005;
constexpr int kIdSound = 1006;
constexpr int kIdTexLowDetail = 1007;
constexpr int kIdVsync = 1008;
constexpr int kIdDepth = 1009;
constexpr int kIdTexTruecolor = 1010;
constexpr int kIdLightmapTruecolor = 1011;
constexpr int kIdTexCompressed = 1012;
constexpr int kIdSuspend = 1013;
constexpr int kIdHwTnl = 1014;
constexpr int kIdAdapter = 1015;
constexpr int kIdDriverVersion = 1016;
constexpr int kIdNoEax = 1017;
constexpr int kIdPicture = 1018;
constexpr int kIdVideoMemory = 1019;
constexpr int kIdRefreshLabel = 1021;
constexpr int kIdSwMixing = 1022;
constexpr int kIdDepthLabel = 1024;
constexpr int kIdAutodetect = 1026;
constexpr int kIdExpert = 1027;
constexpr int kIdClipAlways = 1028;
constexpr int kIdMultipass = 1029;
constexpr int kIdAntialias = 1030;
constexpr int kIdWBuffer = 1031;
constexpr int kIdDisplayGroup = 1032;
constexpr int kIdResolutionLabel = 1033;
constexpr int kIdAntialiasLabel = 1034;
constexpr int kIdExpertGroup = 1035;
constexpr int kIdFullscreenGroup = 1036;
constexpr int kIdTextureGroup = 1037;
constexpr int kIdLightmapGroup = 1038;
constexpr int kIdSoundGroup = 1039;
constexpr int kIdLanguageLabel = -1;  // the label without an id

// Item data of a list with nothing selected.
constexpr int64_t kNoItemData = -1;

// Pixel size of the dialog window with the expert section open; closing the
// section takes kExpertSectionPx off the height.
constexpr int kDialogWidthPx = 567;
constexpr int kDialogHeightPx = 354;
constexpr int kExpertSectionPx = 75;

constexpr size_t kMaxModeEntries = 256;

// One distinct resolution of the selected adapter. caps: 1 a 16-bit format
// exists, 2 a 32-bit format exists, then the kSamples* bits.
struct S_mode_entry {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t caps = 0;
};

enum class SetupControlKind {
  kGroupBox,
  kDropList,      // drop-down list
  kReadOnlyEdit,  // a read-only line of text
  kStaticText,
  kPushButton,
  kDefaultButton,
  kPicture,
  kCheckBox,  // a plain check box without text (the title of a group)
  kToggle,    // a check box drawn like a push button
};

struct SetupRect {
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct SetupListItem {
  std::string text;
  int64_t data = 0;
};

struct SetupControl {
  int id = 0;
  SetupControlKind kind = SetupControlKind::kStaticText;
  SetupRect rect;
  int string_id = 0;    // 0: none
  bool sorted = false;  // lists: items kept in the order of their texts
  bool expert = false;  // lies in the expert section
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  std::vector<SetupListItem> items;
  int selection = -1;

  bool IsList() const { return kind == SetupControlKind::kDropList; }
  bool IsCheck() const {
    return kind == SetupControlKind::kCheckBox || kind == SetupControlKind::kToggle;
  }
  bool IsButton() const {
    return kind == SetupControlKind::kPushButton || kind == SetupControlKind::kDefaultButton;
  }
};

// The controls as the dialog's resource lays them out, with their initial texts.
std::vector<SetupControl> SetupDialogTemplate();

// Message boxes of the dialog.
class SetupMessages {
public:
  virtual ~SetupMessages() = default;
  // A question with a warning icon and the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // An error with the button OK.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};

enum class SetupNotify { kClicked, kSelChange, kOther };

// Shown when the settings record could not be stored.
extern const char kSetupSaveFailedText[];

class SetupDialog {
public:
  SetupDialog(DisplaySource& display, SettingsStore& store, SetupStringSource& strings,
              SetupMessages& messages);
  ~SetupDialog();
  SetupDialog(const SetupDialog&) = delete;
  SetupDialog& operator=(const SetupDialog&) = delete;

  // Takes the stored record when it is valid; otherwise the defaults stay and
  // the detection runs when the dialog starts.
  void ReadRecord();
  // Sets the texts, closes the expert section, detects when no record was
  // found, fills the lists and the controls.
  void Start();
  // A control's command (control id and notification).
  void Command(int id, SetupNotify code);

  // What a person can do. False, and nothing happens, when the control is not
  // usable (see CanUse) or the item does not exist.
  bool CanUse(int id) const;
  bool UserSelect(int id, int index);
  bool UserClick(int id);  // flips a check box or toggle, or presses a button
  // Ends the dialog at once without saving (the person is gone).
  void Abort();

  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool Saved() const { return saved_; }
  bool SaveFailed() const { return save_failed_; }
  bool FatalErrorShown() const { return fatal_; }
  bool Aborted() const { return aborted_; }

  const S_setup_record& Record() const { return record_; }
  S_setup_record& MutableRecord() { return record_; }
  bool RecordFound() const { return record_found_; }
  int VideoMemoryMB() const { return video_memory_mb_; }
  bool ExpertOpen() const { return expert_open_; }
  bool WBufferSupported() const { return wbuffer_supported_; }
  const std::vector<S_mode_entry>& Modes() const { return modes_; }
  int WindowHeight() const { return window_height_; }
  const std::string& Caption() const { return caption_; }
  const std::vector<SetupControl>& Controls() const { return controls_; }
  const SetupControl* Control(int id) const;
  // The selected item's text of a list; empty when nothing is selected.
  std::string SelectedText(int id) const;

  // The dialog's operations, public so that each can be exercised alone.
  int GetVideoMemoryMB();
  bool EnumAdapters();
  bool FillAdapterInfo();
  bool FillRefreshRates();
  bool FillDepthAndAA(int index);
  void ReleaseD3D();
  void Autodetect();
  // A record made on this run (none was stored) asks for a window of the
  // largest resolution below the display's largest mode, the desktop's
  // size, so the first run does not take over the whole screen.
  void FitNewRecordBelowDesktop();
  void EnableControls();
  void ToggleExpert();
  void FatalError(const std::string& text);
  void RefreshControls();
  bool SetItemText(int id, int string_id);

private:
  SetupControl* Find(int id);
  void ResetContent(int id);
  int AddString(int id, const std::string& text, int64_t data);
  void SetCurSel(int id, int index);
  int GetCurSel(int id) const;
  int64_t GetItemData(int id, int index) const;
  void Check(int id, bool on);
  bool IsChecked(int id) const;
  void Enable(int id, bool on);
  void SetControlText(int id, const std::string& text);
  std::string CodeString(int id);

  void ToggleRule(int id);
  void Save();
  void Cancel();
  void End(int result);

  DisplaySource& display_;
  SettingsStore& store_;
  SetupStringSource& strings_;
  SetupMessages& messages_;

  S_setup_record record_;
  bool record_found_ = false;
  int video_memory_mb_ = 0;
  bool expert_open_ = true;
  bool wbuffer_supported_ = true;
  bool d3d_open_ = false;
  std::vector<S_mode_entry> modes_;

  std::vector<SetupControl> controls_;
  std::string caption_;
  int window_height_ = kDialogHeightPx;

  bool ended_ = false;
  int result_ = 0;
  bool saved_ = false;
  bool save_failed_ = false;
  bool fatal_ = false;
  bool aborted_ = false;
};
