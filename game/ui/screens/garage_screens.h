// The garage's three screens: giving up cars at the end of a mission when
// there are too many ("garageendofmission"), marking cars to be scrapped
// ("garagemanager") and what came and went ("garagesummary").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menu_screen.h"

class C_actor;

// A car the garage may take or give up.
struct S_garage_candidate {
  uint32_t car_id = 0;
  C_actor* car = nullptr;  // null while the car does not exist in the world
  int32_t entry = -1;      // garage entry it came from, or -1
};

// Loop codes of the garage screens.
enum : int32_t {
  kGarageGivenUp = 1272,
  kGarageRunAgain = 1273,
  kGarageManagerDone = 1274,
};

// Control ids of the garage screens.
enum : int32_t {
  kGarageFirstEndRow = 1000,  // + candidate: the end screen's rows
  kGarageRowTemplate = 2000,  // copied once per row
  kGarageManagerDoneButton = 5000,
  kGarageCameHeading = 1000,  // the summary: came, then its rows from 1001
  kGarageWentHeading = 2000,  // went, then its rows from 2001
};

// "Model name variant name" of a car id (the variant's encyclopedia text).
std::string GarageCarLabel(uint32_t car_id);

class C_garage_end_screen : public C_menu_screen {
public:
  C_garage_end_screen(const std::vector<S_garage_candidate>& candidates,
                      std::vector<int32_t>& given_up, const std::vector<C_actor*>& keep)
      : candidates_(candidates), given_up_(given_up), keep_(keep) {}
  const char* GetName() override { return "garageendofmission"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t, uint32_t) override { return 0; }  // Escape does not close it
  int32_t OnCommand(int32_t command) override;

private:
  const std::vector<S_garage_candidate>& candidates_;
  std::vector<int32_t>& given_up_;
  const std::vector<C_actor*>& keep_;
  std::vector<std::string> labels_;  // the rows' texts live as long as the screen
};

class C_garage_manager_screen : public C_menu_screen {
public:
  C_garage_manager_screen(const std::vector<S_garage_candidate>& candidates,
                          std::vector<int32_t>& marked, int32_t& focus_id,
                          const C_actor* protected_car)
      : candidates_(candidates),
        marked_(marked),
        focus_id_(focus_id),
        protected_car_(protected_car) {}
  const char* GetName() override { return "garagemanager"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  int32_t OnCommand(int32_t command) override;

private:
  const std::vector<S_garage_candidate>& candidates_;
  std::vector<int32_t>& marked_;
  int32_t& focus_id_;
  const C_actor* protected_car_;
  std::vector<std::string> labels_;
};

class C_garage_summary_screen : public C_menu_screen {
public:
  C_garage_summary_screen(std::vector<uint32_t> came, std::vector<uint32_t> went)
      : came_(std::move(came)), went_(std::move(went)) {}
  const char* GetName() override { return "garagesummary"; }
  int32_t OnOpen() override;
  int32_t OnKey(int32_t key, uint32_t modifiers) override;

private:
  std::vector<uint32_t> came_, went_;
  std::vector<std::string> labels_;
};
