// Car models for tests, as lists of named parts that a test may change
// before it builds them: below a model frame (named "<model>.<part>", as a
// loaded model names them) or as statements of a model file.
//
//   std::vector<fixtures::S_car_part> parts = fixtures::TestCarParts();
//   fixtures::FindCarPart(parts, "SEAT1")->pos = {0.5f, 0.7f, 0.0f};
//   Y3D_model* model = fixtures::MakeTestCarModel("testcar", parts);
//
// MinimalCarParts is the least a car binds with: "BODY", "CENTRE", "SEAT0",
// the wheels "WHL0", "WHR0", "WHL1", "WHR1" below their hubs "DWHL0" ...,
// and the reference points "AI00" (front) and "AI01" (rear). TestCarParts
// adds every other kind of frame the vehicle reads (see TestCarParts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_types.h"
#include "platform/y3d_writer.h"

class Y3D_frame;
class Y3D_model;

namespace fixtures {

inline const S_vector kCarFrontPoint{0.0f, 0.3f, 2.0f};
inline const S_vector kCarRearPoint{0.0f, 0.3f, -2.0f};
inline constexpr float kTestWheelRadius = 0.33f;
inline constexpr float kTestWheelWidth = 0.2f;

struct S_car_part {
  const char* kind = "dummy";  // "dummy" or "visual"
  std::string name;            // the part name, without the model's prefix
  std::string parent;          // the parent's part name; "" is the model
  S_vector pos{0, 0, 0};
  // A dummy's own box, a visual's box mesh; none when all zero.
  S_vector lo{0, 0, 0}, hi{0, 0, 0};
  std::string user{};  // user text
};

std::vector<S_car_part> MinimalCarParts();
// The minimal car and: HEAD, SEAT1 (listed before SEAT0), doors DOOR1 and
// DOOR0 (listed in that order; DOOR0 "[DEFORM DOOR,I]") with windows WINDOW1
// and WINDOW0 ("[DEFORM GLASS]"), the wheels reported in the order WHR1,
// WHL0, WHR0, WHL1, a body collision tree (BODYCOLB0 with sphere SPH0 and the
// moving BODYCOLM1 with sphere SPH1 below it; BODYCOL2 with sphere SPH2), the
// suspension strips AXIS00 "[0 10 0]", AXISL0 and AXISR0 "[20 0 5]", AXISL1a
// and AXISL1b, lamps (LIGHTRE0 "[lamp.bmp]" with BILLBOARD0, LIGHTRE1,
// LIGHTIN0 at x = 0, LIGHTIN1 at x = 0.7, LIGHTBR0 "[DEFORM LIGHT]",
// LIGHTBA0 below the bumper BUMPERF "[DEFORM BUMPER]"), PROJECTOR0
// "[p1.bmp,p2.bmp,p3.bmp]" over LIGHTBI0 and LIGHTBI1, PROJECTOR1 over three
// LIGHTLI lamps, SWHEEL, SMOKE_MOTOR, EXHAUST0, SPECCOLL0, BALLAST0 below
// BODY ("[DEFORM BODY]") and the band strips STRIPL0, STRIPML0, STRIPFR1.
std::vector<S_car_part> TestCarParts();
// The minimal car with two seats behind doors (TestCarParts' SEAT1, DOOR0
// and DOOR1) and the seat marks SM0 and SM1 where the figures sit.
std::vector<S_car_part> TwoSeatCarParts();
// The part of that name in a list, or null.
S_car_part* FindCarPart(std::vector<S_car_part>& parts, std::string_view name);
// Removes the part and every part below it.
void RemoveCarPart(std::vector<S_car_part>& parts, std::string_view name);

// The parts below a model frame (parents listed before their children),
// kept in the model's part list when it is a Y3D_model.
void AddCarParts(Y3D_frame* model, const std::vector<S_car_part>& parts);
// A new model frame of that name holding the parts; the caller holds its
// one reference.
Y3D_model* MakeTestCarModel(const char* name = "testcar",
                            const std::vector<S_car_part>& parts = TestCarParts());
// The frame below the model whose name is "<model>.<part>", or null.
Y3D_frame* CarPart(Y3D_frame* model, std::string_view part);
// The parts as statements of a model file, children nested in their parents.
void WriteCarParts(Y3D_text_node root, const std::vector<S_car_part>& parts);

// A figure's model file: a body on a "base" frame.
std::string FigureModelText();
// A car index of a row for each car name (class row 0) and a player index of
// a row for each figure name (value 1): as the game's tables, installed in
// g_game_tables.
void InstallCarTables(const std::vector<std::string>& cars,
                      const std::vector<std::string>& figures);
// The same with an unnamed row 0 ("none") and `cars` rows of the named
// model, and `figures` rows of the figure name.
void InstallCarTables(const char* car, int cars, const char* figure, int figures);

// The minimal car linked below a model frame (not taken into its part
// list), and as model file statements.
void AddCarMarkers(Y3D_frame* model);
void WriteCarMarkers(Y3D_text_node root);

}  // namespace fixtures
