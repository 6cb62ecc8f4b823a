// YGraph_image: the media object of YGraph that plays the logo clips and the
// mission's music streams. Nothing is decoded; the file gives a length (and a
// picture size for clips, platform/media_file.h) and playback follows the clock,
// so a manual clock drives it in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/media_player.h"
#include "platform/sound_output.h"

class Y3D_texture;
class YGraph;

// Output rectangle of a clip in screen pixels.
struct S_image_rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class YGraph_image {
public:
  int32_t AddRef();
  // Drops one reference; the last closes the media. Returns the count left.
  int32_t Release();

  // Opens a file by game name through the archive layer: yres::kOk,
  // yres::kNoFile (0x80000001), yres::kInvalidParam or yres::kFileCorrupted.
  // flags reserved (0). An open file is closed first.
  int32_t Open(const char* name, uint32_t flags);
  void Close();
  // Where the picture goes on the screen (kept; nothing is shown).
  int32_t Draw(const S_image_rect& rect);
  // Starts or resumes (from the beginning when at the end); yres::kNotLoaded
  // when nothing is open.
  int32_t Play();
  int32_t Pause();
  // Stops and keeps the position (the caller rewinds with SetPosition(0)).
  int32_t Stop();
  // Plays through to the end and returns then (starting it when it does not
  // play); yres::kNotLoaded when nothing is open.
  int32_t PlayToEnd();
  // kMediaPlaying 0, kMediaEnded 1, kMediaStopped 2, kMediaPaused 3, kMediaClosed 4.
  int32_t GetState();
  // Position in milliseconds.
  int32_t SetPosition(uint32_t ms);
  int32_t GetPosition(uint32_t* ms);
  // Volume 0..1 (cut to the range); GetVolume gives the value last set (1.0 at first).
  int32_t SetVolume(float volume);
  float GetVolume() const { return volume_; }
  // 1 when the open file has a picture (a video clip), else 0.
  int32_t HasPicture() const;
  // The texture that shows the clip's picture, owned by the image; null without.
  Y3D_texture* GetPicture() const { return picture_; }

  // ---- observation ----
  const std::string& GetName() const { return player_.Name(); }
  uint32_t GetLengthMs() const { return player_.Info().length_ms; }
  const S_image_rect& GetRect() const { return rect_; }
  uint32_t GetPlayCount() const { return plays_; }
  static int64_t LiveCount();

private:
  friend class YGraph;
  YGraph_image();
  ~YGraph_image();
  YGraph_image(const YGraph_image&) = delete;
  YGraph_image& operator=(const YGraph_image&) = delete;
  // In a window a clip is shown frame by frame while it plays (ygraph_window.cpp).
  int32_t PlayToEndInWindow(YGraph& graph);

  int32_t refs_ = 1;
  MediaPlayer player_;
  S_image_rect rect_;
  float volume_ = 1.0f;
  uint32_t plays_ = 0;
  Y3D_texture* picture_ = nullptr;
  bool shown_in_window_ = false;  // the window holds the picture's stand-in
  OutputStream heard_;            // music through the sound output, when one is open
};

// Brings every open image up to the clock (YGraph::UpdateMedia).
void ServiceMediaImages();
