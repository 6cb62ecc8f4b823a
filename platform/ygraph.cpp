/*
 * Keeps the state of one display and its input, and records the calls made on it so that tests can
 * inspect them. Drawing and setup calls add to counters and to a bounded log, and several are also
 * passed on to a window when there is one. Init sets the size that the full-screen viewport and
 * the cursor limits use, and restarts the frame timer. ReadInput takes in one frame of input, and
 * the key queries answer from that copy until the next ReadInput. Test switches can force failures
 * or hide the object altogether.
 */
#include "platform/ygraph.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_source.h"
#include "platform/clock.h"
#include "platform/engine_result.h"
#include "platform/input_script.h"
#include "platform/scan_codes.h"
#include "platform/texture_file.h"
#include "platform/window_backend.h"
#include "platform/y3d_texture.h"
#include "platform/ygraph_image.h"

namespace {

constexpr int32_t kMaxScreenSide = 16384;

struct TestSwitches {
  bool available = true;
  int32_t init_result = 0;
  int32_t init_callback_code = 0;
  bool refuse_images = false;
};

TestSwitches& Switches() {
  static TestSwitches switches;
  return switches;
}

YGraph& Instance() {
  static YGraph ygraph;
  return ygraph;
}

// Vertices a draw of `count` primitives of a kind uses; -1 for a bad kind.
int64_t VerticesFor(int32_t kind, int64_t count) {
  // The result is 64-bit because three times a large count passes the 32-bit range. A strip of 4
  // triangles uses 6 vertices. A count of zero still gives 1 or 2 for strips and fans, so callers
  // must check the count itself as well.
  switch (kind) {
    case kPrimLineList: return 2 * count;
    case kPrimLineStrip: return count + 1;
    case kPrimTriangleList: return 3 * count;
    case kPrimTriangleFan:
    case kPrimTriangleStrip: return count + 2;
    default: return -1;
  }
}

// Callers check the format first: whatever is not the screen format is read as a line vertex, and
// the fields that one lacks keep their defaults.
S_drawn_vertex ReadVertex(const void* vertices, int32_t format, size_t index) {
  S_drawn_vertex d;
  if (format == kVertexScreen) {
    const S_screen_vertex& v = static_cast<const S_screen_vertex*>(vertices)[index];
    d = {v.x, v.y, v.z, v.rhw, v.color, v.u, v.v};
  } else {
    const S_line_vertex& v = static_cast<const S_line_vertex*>(vertices)[index];
    d.x = v.x;
    d.y = v.y;
    d.z = v.z;
    d.color = v.color;
  }
  return d;
}

// Finds a texture file in the search folders, then under its own name.
int32_t FindTextureInfo(const std::vector<std::string>& folders, const std::string& name,
                        S_texture_info& info) {
  std::vector<std::string> candidates;
  for (const auto& folder : folders) candidates.push_back(folder + "\\" + name);
  candidates.push_back(name);
  for (const auto& candidate : candidates) {
    ArchiveFileSource file;
    // The first candidate that opens decides the result, even when reading its information fails;
    // later ones are not tried.
    if (!file.Open(candidate.c_str())) continue;
    return ReadTextureInfo(file, name, info);
  }
  return yres::kNoFile;
}

}  // namespace

// ---- window and display ----

int32_t YGraph::Init(const S_ygraph_init* init) {
  ++counts_.inits;
  S_ygraph_call& call = Log(YGraphCall::kInit);
  int32_t result = yres::kOk;
  int32_t w = 0, h = 0;
  if (!init) {
    result = yres::kInvalidParam;
  } else {
    w = init->screen.right - init->screen.left;
    h = init->screen.bottom - init->screen.top;
    // A forced test result comes before the size check; the requested size is logged either way.
    if (Switches().init_result != 0)
      result = Switches().init_result;
    else if (w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
      result = yres::kInvalidParam;
  }
  call.i[0] = result;
  call.i[1] = w;
  call.i[2] = h;
  call.i[3] = init ? static_cast<int32_t>(init->flags) : 0;
  // A failed Init leaves the earlier display state as it was; just the counter and the log have
  // changed.
  if (result != yres::kOk) return result;
  init_ = *init;
  initialized_ = true;
  width_ = w;
  height_ = h;
  viewport_ = S_ygraph_viewport{0, 0, w, h, 0.0f, 1.0f};
  cursor_x_ = w / 2;
  cursor_y_ = h / 2;
  ResetTimer();
  OpenWindow();
  // The callback comes last, once size, viewport, timer and window have been dealt with, so it
  // meets an object that already counts as initialized.
  if (Switches().init_callback_code != 0 && init_.video_memory_callback)
    init_.video_memory_callback(Switches().init_callback_code);
  return yres::kOk;
}

void YGraph::Close() {
  ++counts_.closes;
  Log(YGraphCall::kClose);
  // Gives back the reference SetTexture took. Clearing the pointer keeps a second Close from
  // releasing it again.
  if (texture_) texture_->Release();
  texture_ = nullptr;
  initialized_ = false;
  in_2d_ = false;
  CloseWindow();
}

void YGraph::SetCaption(const char* caption) {
  caption_ = caption ? caption : "";
  Log(YGraphCall::kSetCaption).text = caption_;
  if (window_) window_->SetCaption(caption_);
}

void* YGraph::GetHWND() {
  // The address serves as a non-null value that stays the same for the whole run; it is not a
  // system window handle.
  static int window_tag;
  return &window_tag;
}

int32_t YGraph::Clear(uint32_t color, float depth, uint32_t flags) {
  ++counts_.clears;
  S_ygraph_call& call = Log(YGraphCall::kClear);
  call.i[0] = static_cast<int32_t>(color);
  call.i[1] = static_cast<int32_t>(flags);
  call.f[0] = depth;
  if (window_) window_->Clear(color, depth, flags);
  return yres::kOk;
}

int32_t YGraph::Flip() {
  ++counts_.flips;
  Log(YGraphCall::kFlip);
  if (window_) WindowFlip();
  return yres::kOk;
}

// ---- 2D drawing ----

int32_t YGraph::SetRenderMode(int32_t mode, int32_t value) {
  // Logged before the range check, so rejected modes appear in the record too.
  S_ygraph_call& call = Log(YGraphCall::kSetRenderMode);
  call.i[0] = mode;
  call.i[1] = value;
  if (mode < 0 || mode >= kRenderModeCount) return yres::kInvalidParam;
  render_modes_[mode] = value;
  return yres::kOk;
}

int32_t YGraph::GetRenderMode(int32_t mode) const {
  // A mode out of range reads as 0, which a valid mode may hold as well.
  return mode >= 0 && mode < kRenderModeCount ? render_modes_[mode] : 0;
}

int32_t YGraph::SetViewport(const S_ygraph_viewport& viewport) {
  S_ygraph_call& call = Log(YGraphCall::kSetViewport);
  call.i[0] = viewport.x;
  call.i[1] = viewport.y;
  call.i[2] = viewport.width;
  call.i[3] = viewport.height;
  call.f[0] = viewport.min_z;
  call.f[1] = viewport.max_z;
  // A width or height of zero is accepted; a negative one leaves the old viewport in place.
  if (viewport.width < 0 || viewport.height < 0) return yres::kInvalidParam;
  viewport_ = viewport;
  return yres::kOk;
}

int32_t YGraph::SetTexture(Y3D_texture* texture) {
  S_ygraph_call& call = Log(YGraphCall::kSetTexture);
  call.texture = texture;
  if (texture) call.text = texture->GetName();
  // The new reference is taken before the old one is released. In the other order, setting the
  // current texture again could destroy it while it is still needed.
  if (texture) texture->AddRef();
  if (texture_) texture_->Release();
  texture_ = texture;
  return yres::kOk;
}

int32_t YGraph::DrawPrimitives(int32_t kind, int32_t count, const void* vertices, int32_t format) {
  ++counts_.draw_calls;
  int64_t used = VerticesFor(kind, count);
  // VerticesFor gives -1 for an unknown kind, so the first test also guards the kind that
  // RecordDraw uses as an array index. Rejected draws are counted but not logged.
  if (used <= 0 || count <= 0 || used > kMaxVerticesPerDraw || !vertices ||
      (format != kVertexScreen && format != kVertexWorldLine)) {
    ++counts_.rejected_draws;
    return yres::kInvalidParam;
  }
  return RecordDraw(YGraphCall::kDrawPrimitives, kind, count, static_cast<int32_t>(used), nullptr,
                    static_cast<int32_t>(used), static_cast<int32_t>(used), vertices, format);
}

int32_t YGraph::DrawIndexedPrimitives(int32_t kind, int32_t vertex_count, const uint16_t* indices,
                                      int32_t primitive_count, const void* vertices,
                                      int32_t format) {
  ++counts_.indexed_draw_calls;
  int64_t index_count = VerticesFor(kind, primitive_count);
  bool ok = index_count > 0 && primitive_count > 0 && index_count <= kMaxVerticesPerDraw &&
            vertex_count > 0 && vertex_count <= kMaxVerticesPerDraw && indices && vertices &&
            (format == kVertexScreen || format == kVertexWorldLine);
  int32_t read = 0;
  // The loop runs while ok holds, so null indices are not read and the first index outside the
  // vertex count ends it. It also finds how far the vertex array is used: indices 0, 5, 2 give
  // read = 6, provided vertex_count is at least 6.
  for (int64_t i = 0; ok && i < index_count; ++i) {
    if (indices[i] >= vertex_count) ok = false;
    read = std::max<int32_t>(read, indices[i] + 1);
  }
  if (!ok) {
    ++counts_.rejected_draws;
    return yres::kInvalidParam;
  }
  return RecordDraw(YGraphCall::kDrawIndexedPrimitives, kind, primitive_count, vertex_count,
                    indices, static_cast<int32_t>(index_count), read, vertices, format);
}

int32_t YGraph::RecordDraw(YGraphCall which, int32_t kind, int32_t count, int32_t vertex_arg,
                           const uint16_t* indices, int32_t index_count, int32_t vertices_read,
                           const void* vertices, int32_t format) {
  // Kind, counts, format and indices must have been checked by the caller; kind is used as an
  // array index here without another test.
  counts_.primitives[kind] += static_cast<uint64_t>(count);
  counts_.vertices += static_cast<uint64_t>(vertices_read);
  S_ygraph_call& call = Log(which);
  call.i[0] = kind;
  call.i[1] = count;
  call.i[2] = vertex_arg;
  call.i[3] = format;
  call.texture = texture_;
  if (texture_) call.text = texture_->GetName();
  call.in_2d = in_2d_;
  // The record keeps a limited number of vertices from the start, while the window gets the whole
  // draw. For indexed draws they are stored in index order, so indices 2, 0, 1 record vertices 2,
  // 0, 1.
  size_t keep = std::min<size_t>(static_cast<size_t>(index_count), kMaxRecordedVertices);
  call.vertices.reserve(keep);
  for (size_t i = 0; i < keep; ++i)
    call.vertices.push_back(ReadVertex(vertices, format, indices ? indices[i] : i));
  if (window_) WindowDraw(kind, indices, index_count, vertices, format);
  return yres::kOk;
}

void YGraph::SetWorldMatrix(const float* matrix16) {
  if (!matrix16) return;
  std::memcpy(world_, matrix16, sizeof world_);
  S_ygraph_call& call = Log(YGraphCall::kSetWorldMatrix);
  // The log keeps just elements 12 and 13; the full matrix is in world_.
  call.f[0] = world_[12];
  call.f[1] = world_[13];
}

int32_t YGraph::SetGammaRamp(const S_gamma_ramp& ramp) {
  gamma_ = ramp;
  S_ygraph_call& call = Log(YGraphCall::kSetGammaRamp);
  // Two samples of the red curve stand for the ramp in the log; gamma_ holds all of it.
  call.i[0] = ramp.red[128];
  call.i[1] = ramp.red[255];
  if (window_) window_->SetGammaRamp(ramp);
  return yres::kOk;
}

// ---- textures and images ----

int32_t YGraph::AddDirectory(const char* folder, int32_t flags) {
  if (!folder || !*folder) return yres::kInvalidParam;
  S_ygraph_call& call = Log(YGraphCall::kAddDirectory);
  call.text = folder;
  call.i[0] = flags;
  // Folders are searched in the order they were added. The comparison is exact, so spellings that
  // differ in case count as two folders; a repeated one is logged but not added.
  if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
    folders_.push_back(folder);
  return yres::kOk;
}

int32_t YGraph::LoadTexture(const char* name, const char* alpha_name, uint32_t flags,
                            Y3D_texture** out) {
  // Cleared first so that the failure returns below leave the caller with null.
  if (out) *out = nullptr;
  S_ygraph_call& call = Log(YGraphCall::kLoadTexture);
  call.text = name ? name : "";
  call.i[1] = static_cast<int32_t>(flags);
  auto fail = [&](int32_t code) {
    ++counts_.texture_load_failures;
    call.i[0] = code;
    return code;
  };
  if (!out || !name || !*name) return fail(yres::kInvalidParam);
  S_texture_info info;
  int32_t r = FindTextureInfo(folders_, name, info);
  if (r < 0) return fail(r);
  bool has_alpha = info.has_alpha;
  std::string alpha = alpha_name ? alpha_name : "";
  if (!alpha.empty()) {
    S_texture_info alpha_info;
    int32_t ra = FindTextureInfo(folders_, alpha, alpha_info);
    // A separate code tells a missing alpha file from a missing colour file.
    if (ra == yres::kNoFile) return fail(yres::kNoFile1);
    if (ra < 0) return fail(ra);
    // An alpha file marks the texture as having alpha whatever the colour file says; size and
    // depth still come from the colour file.
    has_alpha = true;
  }
  *out = Y3D_texture::Create(name, alpha, flags, info.width, info.height, info.bits_per_pixel,
                             has_alpha);
  if (window_) WindowTexture(*out, name, alpha);
  ++counts_.textures_loaded;
  call.i[0] = yres::kOk;
  call.i[2] = static_cast<int32_t>(info.width);
  call.i[3] = static_cast<int32_t>(info.height);
  return yres::kOk;
}

YGraph_image* YGraph::CreateImage() {
  // A refused image is not counted as created.
  if (Switches().refuse_images) return nullptr;
  ++counts_.images_created;
  return new YGraph_image;
}

// ---- frame timer ----

void YGraph::ResetTimer() {
  timer_ms_ = GetClock().NowMs();
  timer_set_ = true;
}

int32_t YGraph::GetTimeDelta(int32_t min_ms, int32_t max_ms) {
  uint32_t now = GetClock().NowMs();
  // Without an earlier reset the first call starts the timer, so no time has elapsed yet.
  if (!timer_set_) {
    timer_ms_ = now;
    timer_set_ = true;
  }
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // gives 32.
  int64_t elapsed = static_cast<uint32_t>(now - timer_ms_);
  // On the real clock a frame waits for its time rather than counting more.
  if (elapsed < min_ms && GetClock().Wait(static_cast<uint32_t>(min_ms - elapsed))) {
    now = GetClock().NowMs();
    elapsed = static_cast<uint32_t>(now - timer_ms_);
  }
  // The timer moves to the present before the limits apply, so time above max_ms is dropped, not
  // carried over. With limits 10 and 100, a gap of 250 ms returns 100 and the next call counts
  // from now.
  timer_ms_ = now;
  if (elapsed < min_ms) elapsed = min_ms;
  // Applied after the minimum, so max_ms wins if the two limits cross.
  if (elapsed > max_ms) elapsed = max_ms;
  return static_cast<int32_t>(elapsed);
}

// ---- messages and input ----

bool YGraph::ProcessMessages() {
  ++counts_.process_messages;
  return !QuitRequested();
}

void YGraph::UpdateInput() { ++counts_.update_input; }

void YGraph::ReadInput() {
  ++counts_.read_input;
  // Latch supplies the input for this frame; the queries below see no change until ReadInput runs
  // again.
  const S_input_frame& f = GetInputFeed().Latch();
  key_ = f.key;
  held_ = f.held;
  // Caps Lock is a toggle, so its state flips when its key arrives as this frame's key and does
  // not follow held_.
  if (key_ == scan::kCapsLock) caps_lock_ = !caps_lock_;
  mouse_dx_ = f.mouse_dx;
  mouse_dy_ = f.mouse_dy;
  wheel_ = f.wheel;
  mouse_buttons_ = f.mouse_buttons;
  // A given position replaces the cursor outright; the mouse movement is still stored but not
  // added to it.
  if (f.set_pos) {
    cursor_x_ = f.pos_x;
    cursor_y_ = f.pos_y;
  } else {
    cursor_x_ += mouse_dx_;
    cursor_y_ += mouse_dy_;
  }
  // Merged before the limits below, so that they also cover a cursor position changed by window
  // input.
  if (window_) MergeWindowInput();
  // The upper limit is the width itself, so x may reach 640 on a 640-wide screen. The inner max
  // keeps the range valid for clamp, which needs its low bound not above its high one.
  cursor_x_ = std::clamp(cursor_x_, 0, std::max(width_, 0));
  cursor_y_ = std::clamp(cursor_y_, 0, std::max(height_, 0));
}

bool YGraph::IsKeyDown(int32_t scan_code) const {
  return scan_code > 0 && scan_code < 256 && held_[scan_code];
}

void YGraph::SetWatchedKeys(const uint8_t* codes, int32_t count) {
  // Clearing first means that a null or empty list watches nothing, and that slots after a short
  // list hold 0, which GetWatchedKeys skips.
  std::memset(watched_, 0, sizeof watched_);
  if (!codes || count <= 0) return;
  std::memcpy(watched_, codes, static_cast<size_t>(std::min<int32_t>(count, 64)));
}

uint64_t YGraph::GetWatchedKeys() const {
  uint64_t mask = 0;
  // The bit is the key's place in the watched list, not its scan code: with codes 30 and 48
  // watched and just 48 held, the mask is 2.
  for (int k = 0; k < 64; ++k)
    if (watched_[k] && held_[watched_[k]]) mask |= uint64_t{1} << k;
  return mask;
}

// Left and right keys have bits of their own, so both Shift keys together give 0x60; GetShiftState
// merges each pair into one bit.
uint32_t YGraph::GetModifierKeys(int32_t) const {
  uint32_t bits = 0;
  if (held_[scan::kLeftShift]) bits |= 0x20;
  if (held_[scan::kRightShift]) bits |= 0x40;
  if (held_[scan::kLeftControl]) bits |= 0x80;
  if (held_[scan::kRightControl]) bits |= 0x100;
  if (held_[scan::kLeftAlt]) bits |= 0x200;
  if (held_[scan::kRightAlt]) bits |= 0x400;
  return bits;
}

uint32_t YGraph::GetShiftState(int32_t) const {
  uint32_t bits = 0;
  if (held_[scan::kLeftShift] || held_[scan::kRightShift]) bits |= kShiftStateShift;
  if (held_[scan::kLeftControl] || held_[scan::kRightControl]) bits |= kShiftStateControl;
  if (held_[scan::kLeftAlt] || held_[scan::kRightAlt]) bits |= kShiftStateAlt;
  if (caps_lock_) bits |= kShiftStateCapsLock;
  return bits;
}

int32_t YGraph::GetChar(int32_t scan_code) const {
  return GetCharForShift(scan_code, GetShiftState(0));
}

int32_t YGraph::GetCharForShift(int32_t scan_code, uint32_t shift_state) const {
  if (scan_code <= 0 || scan_code > 255) return 0;
  // The step through unsigned char keeps characters above 127 positive: 0xE9 returns 233, not -23.
  return static_cast<unsigned char>(ScanCodeChar(static_cast<uint8_t>(scan_code), shift_state));
}

const wchar_t* YGraph::GetKeyName(int32_t scan_code) const {
  const S_scan_code* key =
      scan_code > 0 && scan_code < 256 ? FindScanCode(static_cast<uint8_t>(scan_code)) : nullptr;
  // An unknown or out-of-range code gives an empty name rather than null.
  return key ? key->name : L"";
}

bool YGraph::QuitRequested() const { return GetInputFeed().QuitRequested(); }

// ---- modes, 2D frames and the per-frame service ----

void YGraph::Begin2D() {
  ++counts_.begin_2d_calls;
  Log(YGraphCall::kBegin2D);
  in_2d_ = true;
}

void YGraph::End2D() {
  ++counts_.end_2d_calls;
  Log(YGraphCall::kEnd2D);
  // This is a flag, not a depth: one End2D ends the 2D state however many Begin2D calls came
  // before.
  in_2d_ = false;
}

void YGraph::SetFullScreen2D() {
  ++counts_.full_screen_2d_calls;
  Log(YGraphCall::kSetFullScreen2D);
  // Set directly, so the log shows the full-screen call and no separate viewport call.
  viewport_ = S_ygraph_viewport{0, 0, width_, height_, 0.0f, 1.0f};
}

void YGraph::SetKeyboardMode(int32_t mode) {
  ++counts_.keyboard_mode_calls;
  Log(YGraphCall::kSetKeyboardMode).i[0] = mode;
  keyboard_mode_ = mode;
  // Mode 2 is the one that turns text entry on; any other value turns it off.
  if (window_) window_->SetTextEntry(mode == 2);
}

void YGraph::SetMouseMode(int32_t mode) {
  ++counts_.mouse_mode_calls;
  Log(YGraphCall::kSetMouseMode).i[0] = mode;
  mouse_mode_ = mode;
}

void YGraph::UpdateMedia() {
  ++counts_.media_updates;
  ServiceMediaImages();
}

// ---- the record ----

S_ygraph_call& YGraph::Log(YGraphCall which) {
  // When the log is full the oldest entry makes room, and dropped_calls tells how many were lost.
  // The returned reference is to the newest entry, which callers fill in afterwards.
  if (calls_.size() >= kMaxRecordedCalls) {
    calls_.pop_front();
    ++counts_.dropped_calls;
  }
  calls_.emplace_back();
  calls_.back().call = which;
  return calls_.back();
}

void YGraph::ClearRecord() {
  // The counters, dropped_calls among them, restart together with the log; display and input state
  // stay.
  counts_ = S_ygraph_counts{};
  calls_.clear();
}

void YGraph::ResetAll() {
  // Must come before the assignment, which overwrites the pointer to the held texture.
  if (texture_) texture_->Release();
  *this = YGraph();
}

// Hiding the object does not reset it: its state is still there when it is made available again.
YGraph* GetYGraph() { return Switches().available ? &Instance() : nullptr; }

namespace ygraph_test {
void Reset() {
  Switches() = TestSwitches{};
  Instance().ResetAll();
}
void SetAvailable(bool available) { Switches().available = available; }
void SetInitResult(int32_t code) { Switches().init_result = code; }
void SetInitCallbackCode(int32_t code) { Switches().init_callback_code = code; }
bool RaiseVideoMemory(int32_t code) {
  YGraph& g = Instance();
  // Returns false without a call when Init has not succeeded or gave no callback.
  if (!g.IsInitialized() || !g.GetInitRecord().video_memory_callback) return false;
  g.GetInitRecord().video_memory_callback(code);
  return true;
}
void RefuseImages(bool refuse) { Switches().refuse_images = refuse; }
}  // namespace ygraph_test
