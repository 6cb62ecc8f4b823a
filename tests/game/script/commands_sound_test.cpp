// Script commands on sounds: one-shot sounds at frames, sound frames of the
// scene, music streams and the film-music list.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/objects/detector.h"
#include "game/world/mission.h"
#include "platform/clock.h"
#include "platform/media_file.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph_image.h"
#include "tests/game/script/command_fixture.h"
#include "tests/support/data_fixtures.h"

namespace {

using fixtures::Slots;

// Each test starts with the same data: a silent wave the sound cache finds by its bare name, a
// music stream without a picture, a clip with a 64 by 32 one, and a clock that no test advances.
// Time passes for a program only through the argument of Run.
class SoundCommands : public fixtures::CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetClock(&clock_);
    const std::vector<uint8_t> wave = fixtures::SilentWave(8000);
    data_.Write("sounds/bell.wav",
                std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    g_sound_cache.AddDir("sounds");
    const std::vector<uint8_t> music = WriteMediaHeader(60000);
    data_.Write("sounds/music/theme.ogg",
                std::string_view(reinterpret_cast<const char*>(music.data()), music.size()));
    const std::vector<uint8_t> clip = WriteMediaHeader(5000, 64, 32);
    data_.Write("sounds/music/clip.avi",
                std::string_view(reinterpret_cast<const char*>(clip.data()), clip.size()));
    // Half volume, not full, so that a stream volume scaled by this option differs from an
    // unscaled one: a fade starting at 1 must read 0.5.
    g_profile.Options().music_volume = 0.5f;
  }
  void TearDown() override {
    CommandTest::TearDown();
    // The clock is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed. The base teardown runs first and still has a clock.
    SetClock(nullptr);
  }
  // A detector on a frame of its own, its program compiled from the text.
  void MakeDetector(C_detector& d, const char* text) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(d.SetFrame(AddFrame(Y3DFRAME_DUMMY, "detector")));
    Compile(d.program, text);
  }

  ManualClock clock_{0, 0};
};

TEST_F(SoundCommands, OneShotSoundsGoToTheOwnerOrAFrameAndStopByTheirId) {
  AddFrame(Y3DFRAME_DUMMY, "bench");
  C_detector d;
  MakeDetector(d,
               "DIM_FLT 3\nDIM_FRM 1\nFINDFRAME 0, \"bench\"\n"
               "PLAYSOUND \"bell.wav\", -1, 20, 1\n"
               "PLAYSOUND \"bell.wav\", 0, 8, 0.5, 1, 4\n"
               "PLAYSOUND \"no such.wav\", 0, 8, 0.5, 2\n"
               "PLAYSOUNDSTOP 1, 4\nPLAYSOUNDSTOP 0\nEND");
  // With this set, the single Run below gets through the whole program. The fade test leaves it
  // alone, and there each Run advances by at most one command.
  d.program.command_block = 1;
  d.program.Run(10);
  // The missing file leaves -1 in flt[2] and adds no sound, so the two bells have ids 0 and 1 and
  // the list holds two entries.
  EXPECT_EQ(Slots(d.program, 0, 3), (std::vector<float>{0, 1, -1}));
  ASSERT_EQ(mission->one_shot_sounds.size(), 2u);
  // Four arguments: at the owner's frame, the id into flt[0].
  const S_one_shot_sound& first = mission->one_shot_sounds[0];
  EXPECT_EQ(first.sound->GetParent(), d.GetFrame());
  // The one range argument gives both distances: 20 becomes an inner range of 10, its half, and an
  // outer range of 20.
  EXPECT_FLOAT_EQ(first.sound->range[0], 10.0f);
  EXPECT_FLOAT_EQ(first.sound->range[1], 20.0f);
  // PLAYSOUNDSTOP 0 stops at once; a rate of 4 fades out at 0.25.
  EXPECT_FALSE(first.sound->IsPlaying());
  const S_one_shot_sound& second = mission->one_shot_sounds[1];
  EXPECT_EQ(second.sound->GetParent(), scene->FindFrame("bench"));
  EXPECT_EQ(second.fading, 1);
  EXPECT_FLOAT_EQ(second.rate, -0.25f);
}

TEST_F(SoundCommands, SoundFramesPlayStopAndTakeTheirVolume) {
  auto* hum = static_cast<Y3D_sound*>(AddFrame(Y3DFRAME_SOUND, "hum"));
  ASSERT_EQ(hum->Open("sounds\\bell.wav", 0, nullptr, nullptr), 0);
  AddFrame(Y3DFRAME_DUMMY, "post");
  C_program& p = RunMission(
      "DIM_FLT 4\nDIM_FRM 2\nFINDFRAME 0, \"hum\"\nFINDFRAME 1, \"post\"\n"
      "LET flt[3] = 0.25\n"
      "SOUND_SETVOLUME 0, 1.5\nSOUND_GETVOLUME 0, 0\n"
      "SOUND_SETVOLUME 0, -0.2\nSOUND_GETVOLUME 0, 1\n"
      "SOUND_SETVOLUME 0, flt[3]\nSOUND_GETVOLUME 0, 2\n"
      "SOUND_SETVOLUME 1, 0.9\nSOUND_GETVOLUME 1, 3\n"  // not a sound: nothing
      "GETSOUNDTIME 0, 3\n"
      // No sound table entry: the frame stays unplayed.
      "PLAYSOUNDEX 0, 77\nEND");
  // Volumes are held to 0..1: 1.5 reads back as 1 and -0.2 as 0, while 0.25 passes unchanged.
  // flt[3] carries that 0.25 in and is overwritten last, by GETSOUNDTIME.
  EXPECT_EQ(Slots(p, 0, 4), (std::vector<float>{1.0f, 0.0f, 0.25f, 1000.0f}));
  EXPECT_FALSE(hum->IsPlaying());
  RunMission("DIM_FRM 1\nFINDFRAME 0, \"hum\"\nSOUND_SETVOLUME 0, flt[9]\nEND");
  EXPECT_FLOAT_EQ(hum->volume, 0.0f);  // a named index outside the array reads 0
  // Started by hand, because nothing above leaves the sound playing and STOPSOUND needs something
  // to stop.
  hum->Play(1, 1);
  RunMission("DIM_FRM 1\nFINDFRAME 0, \"hum\"\nSTOPSOUND 0\nEND");
  EXPECT_FALSE(hum->IsPlaying());
}

TEST_F(SoundCommands, SoundFadeWaitsForItsDurationAndEndsAtItsEndVolume) {
  auto* hum = static_cast<Y3D_sound*>(AddFrame(Y3DFRAME_SOUND, "hum"));
  // Switched off first, so that IsOn below shows the fade itself turning the frame on.
  hum->SetOn(false);
  C_detector d;
  MakeDetector(d, "DIM_FRM 1\nFINDFRAME 0, \"hum\"\nSOUNDFADE 0, 2000, 0, 1\nEND");
  d.program.Run(1);
  d.program.Run(1);
  // DIM_FRM and FINDFRAME took one Run each, so the program now stands on SOUNDFADE, command 2,
  // and stays there until the fade ends.
  ASSERT_EQ(d.program.pc, 2u);
  d.program.Run(500);
  EXPECT_TRUE(hum->IsOn());
  d.program.Run(500);
  // 500 + 500 of 2000 ms is halfway from 0 to 1. The two earlier Runs of 1 ms don't count, or the
  // volume would be 0.501.
  EXPECT_NEAR(hum->volume, 0.5f, 1e-6f);
  EXPECT_EQ(d.program.pc, 2u);
  d.program.Run(900);
  EXPECT_EQ(d.program.pc, 2u);
  d.program.Run(100);  // 2000 ms: the end
  EXPECT_FLOAT_EQ(hum->volume, 1.0f);
  EXPECT_EQ(d.program.pc, 3u);

  // A bad frame still waits; a duration of 0 sets the end at once.
  C_detector e;
  // The first detector is still alive on its own frame, so this one gets a frame of another name.
  ASSERT_TRUE(e.SetFrame(AddFrame(Y3DFRAME_DUMMY, "other")));
  Compile(e.program,
          "DIM_FRM 1\nFINDFRAME 0, \"hum\"\nSOUNDFADE 5, 300, 0, 1\nSOUNDFADE 0, 0, 1, 0.3\nEND");
  e.program.Run(1);
  e.program.Run(1);
  e.program.Run(200);
  // Frame index 5 lies outside the one dimmed variable, yet the program waits: 200 of 300 ms is
  // too early, and the next 100 complete it.
  EXPECT_EQ(e.program.pc, 2u);
  e.program.Run(100);
  EXPECT_EQ(e.program.pc, 3u);
  e.program.Run(1);
  EXPECT_EQ(e.program.pc, 4u);
  EXPECT_FLOAT_EQ(hum->volume, 0.3f);
}

TEST_F(SoundCommands, StreamsAreDrivenByTheirIds) {
  C_program& p = RunMission(
      "DIM_FLT 6\nSTREAM_CREATE 0, \"sounds\\music\\theme.ogg\"\nSTREAM_PLAY 0\n"
      "STREAM_SETLOOP 0, 1\nLET flt[1] = 2500\nSTREAM_SETPOS 0, 1\nSTREAM_GETPOS 0, 2\n"
      "SETFILMMUSIC 0\nSETFILMMUSIC 0\nGETFILMMUSIC 3, 0\nGETFILMMUSIC 4, 1\n"
      "STREAM_FADEVOL 0, 1000, 1, 0\nEND");
  // The operands are variable numbers: SETPOS takes 2500 from flt[1] and GETPOS returns it in
  // flt[2]. The stream enters the film music once despite two SETFILMMUSIC commands, so entry 0 is
  // id 0 and entry 1 gives -1.
  EXPECT_EQ(Slots(p, 0, 5), (std::vector<float>{0, 2500, 2500, 0, -1}));
  const S_music_stream* s = mission->FindStreamRecord(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags, kStreamLoop);
  EXPECT_EQ(s->stream->GetState(), kMediaPlaying);
  ASSERT_EQ(mission->stream_fades.size(), 1u);
  EXPECT_FLOAT_EQ(s->stream->GetVolume(), 0.5f);  // the fade's start times the music volume
  // Streams belong to the mission, so a later program can drive them. Its newly dimmed flt[0] is
  // 0, which is the id of the first stream.
  RunMission("DIM_FLT 2\nSTREAM_PAUSE 0\nEND");
  EXPECT_EQ(s->stream->GetState(), kMediaPaused);
  RunMission("DIM_FLT 2\nSTREAM_STOP 0\nSTREAM_GETPOS 0, 1\nEND");
  EXPECT_EQ(s->stream->GetState(), kMediaStopped);
  // The record behind s goes with the stream, so s must not be used after this.
  RunMission("DIM_FLT 1\nLET flt[0] = 0\nSTREAM_DESTROY 0\nEND");
  EXPECT_EQ(mission->FindStream(0), nullptr);
  // Commands on an id that no stream has do nothing.
  C_program& q = RunMission(
      "DIM_FLT 2\nLET flt[0] = 7\nLET flt[1] = 5\nSTREAM_PLAY 0\nSTREAM_GETPOS 0, 1\nEND");
  EXPECT_EQ(Slots(q, 0, 2), (std::vector<float>{7, 5}));
  // City music switched off and on again.
  RunMission("CITYMUSIC_OFF\nEND");
  EXPECT_EQ(mission->city_music_off, 1);
  RunMission("CITYMUSIC_ON\nEND");
  EXPECT_EQ(mission->city_music_off, 0);
}

TEST_F(SoundCommands, AStreamWithAPictureShowsOnTheFirstMaterialOfAVisual) {
  Y3D_visual* screen = driver->CreateVisual(Y3DVISUAL_OBJECT);
  screen->SetName("screen");
  screen->LinkTo(scene->GetPrimarySector());
  // The visual is used again below, so the link to the sector has to keep it alive once this
  // reference is given up.
  screen->Release();
  Y3D_mesh* mesh = driver->CreateMesh();
  Y3D_face_group* group = driver->CreateFaceGroup();
  Y3D_material* material = driver->CreateMaterial();
  Y3D_mesh_object* object = driver->CreateMeshObject();
  Y3D_texture* texture = Y3D_texture::Create("screen.tga", "", 0, 64, 32, 32, false);
  material->SetTexture(texture);
  group->SetMaterial(material);
  mesh->AddFaceGroup(group);
  object->SetMesh(mesh, 0);
  screen->SetMeshObject(object);
  // Each object has been handed to its user by now, so the test can drop its own references. The
  // texture's is kept until its source has been checked.
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{material, group, mesh, object})
    o->Release();
  C_program& p = RunMission(
      "DIM_FLT 2\nDIM_FRM 1\nFINDFRAME 0, \"screen\"\n"
      "STREAM_CREATE 0, \"sounds\\music\\theme.ogg\"\nSTREAM_CONNECT 0, 0\n"
      "STREAM_CREATE 1, \"sounds\\music\\clip.avi\"\nSTREAM_CONNECT 1, 0\nEND");
  EXPECT_EQ(Slots(p, 0, 2), (std::vector<float>{0, 1}));
  // Checked first, because two null pictures would also compare equal below.
  ASSERT_NE(mission->FindStream(1)->GetPicture(), nullptr);
  EXPECT_EQ(texture->GetSource(), mission->FindStream(1)->GetPicture());
  texture->Release();
}

}  // namespace
