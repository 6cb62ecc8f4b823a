// The car choice: a maker group ("selectcarmanufacturer", or in a
// championship "selectchampcarmanufacturer", which offers only the groups of
// the championship's class), a model of the group ("selectcarmodel") and,
// for a model of several variants, the variant ("selectcarmodification").
// The screen that needs a car pushes a maker screen with a slot; a screen
// that closes with result 1 has written the chosen car id into the slot it
// was given, and the screen beneath reacts in its child-closed step. The
// free ride uses the maker screen too, without a race manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/racing/racer.h"
#include "game/racing/screens/race_screen.h"

// Control ids of the car choice screens.
enum : int32_t {
  kCarChoiceWindow = 1,       // grows with the rows
  kCarChoiceName = 6,         // model screen: the focused car's name
  kCarChoicePicture = 8,      // model screen: the focused car's picture
  kCarChoiceDescription = 10, // model screen: the focused car's description
  kCarChoiceVariantNote = 10, // variant screen: moved down with the rows
  kCarChoiceFirstRow = 100,   // makers 100..119, models and variants 100..149
  kCarChoiceLastRow = 149,
  kCarChoiceBack = 500,
  kCarChoiceCancel = 501,
};
inline constexpr uint32_t kCarGroupCount = 20;
// Text ids of the maker groups: 580 + group.
inline constexpr int32_t kCarGroupFirstText = 580;
// Added to the profile's car mask: every car the choice may offer has it.
inline constexpr uint32_t kCarChoiceAvailable = 0x2000000;

// The three tests a car must pass to be offered. The unlock mask is the
// profile's while a race manager exists, else the one given.
bool CarUnlocked(uint32_t car_id, uint32_t own_unlock_mask);
bool CarInClass(uint32_t car_id);
bool CarAvailable(uint32_t car_id);

// The steps that pass a car on: a child that closes with 1 after one of the
// rows has chosen the car held here, which goes into the slot, and the step
// closes with 1 too.
class C_car_choice_step : public C_race_screen {
public:
  explicit C_car_choice_step(uint32_t* slot) : result_slot(slot) { OwnPage(); }
  int32_t OnChildClosed(C_menu_screen* child, int32_t child_value, int32_t child_result) override;

  uint32_t* result_slot;
  uint32_t chosen_car = kNoCar;  // the maker's selected car, the model's current car

protected:
  // The model screen of the group over this one, for the row's command.
  void PushModels(uint32_t group, int32_t command);
};

class C_car_maker_select_screen : public C_car_choice_step {
public:
  C_car_maker_select_screen(uint32_t* slot, uint32_t own_unlock_mask)
      : C_car_choice_step(slot), unlock_mask(own_unlock_mask) {}
  const char* GetName() override { return "selectcarmanufacturer"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;

  uint32_t unlock_mask;
};

class C_champ_car_maker_select_screen : public C_car_choice_step {
public:
  explicit C_champ_car_maker_select_screen(uint32_t* slot) : C_car_choice_step(slot) {}
  const char* GetName() override { return "selectchampcarmanufacturer"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;
};

class C_car_model_select_screen : public C_car_choice_step {
public:
  C_car_model_select_screen(uint32_t car_group, uint32_t* slot)
      : C_car_choice_step(slot), group(car_group) {}
  // A screen deleted while open gives its use of the encyclopedia back too.
  ~C_car_model_select_screen() override { OnClose(); }
  const char* GetName() override { return "selectcarmodel"; }
  int32_t BuildControls() override;
  int32_t OnClose() override;
  int32_t OnFocusChanged(C_menu_control* now, C_menu_control* old) override;
  int32_t OnCommand(int32_t command) override;

  uint32_t group;
  std::vector<uint32_t> cars;  // car ids of the rows, 100 + k
  std::string picture;         // of the focused row

private:
  // The row's car, or null for an id outside the rows.
  const uint32_t* RowCar(int32_t id) const;
  bool car_info_taken_ = false;
};

class C_car_variant_select_screen : public C_race_screen {
public:
  C_car_variant_select_screen(uint32_t car, uint32_t* slot) : car_id(car), result_slot(slot) {}
  const char* GetName() override { return "selectcarmodification"; }
  int32_t BuildControls() override;
  int32_t OnCommand(int32_t command) override;

  uint32_t car_id;
  uint32_t* result_slot;
  uint32_t variants = 0;  // rows shown
};
