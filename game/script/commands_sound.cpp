// Bodies of the script commands on sounds: one-shot sounds at frames, sound
// frames of the scene, the mission's music streams, city music and the
// film-music list. Ids live in float variables and are cut to whole numbers.
// Every command completes in its step except SOUNDFADE, which waits.
#include "game/framework/actor.h"
#include "game/framework/profile.h"
#include "game/script/argument_parser.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/world/combat_world.h"
#include "game/world/mission.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph_image.h"

namespace {

// The frame of a frm variable when it is a sound frame.
Y3D_sound* SoundFrameVar(const C_program& p, int32_t index) {
  // The type test is what makes the downcast valid, so callers may use the result as a sound
  // without checking further.
  Y3D_frame* frame = p.IsFrmIndex(index) ? p.GetFrm(index) : nullptr;
  return frame && frame->GetType() == Y3DFRAME_SOUND ? static_cast<Y3D_sound*>(frame) : nullptr;
}

// The stream id in a flt variable, cut to a whole number; false for a bad index.
bool StreamIdVar(const C_program& p, int32_t index, int32_t* id) {
  // On a bad index the caller's id is left as it was, so the return value has to be checked before
  // the id is used.
  if (!p.IsFltIndex(index)) return false;
  *id = ScriptFloatToInt(p.flt[static_cast<size_t>(index)]);
  return true;
}

// Plays at the given frame or, if the variable holds none, at the program's owner. With neither,
// nothing plays and the result variable is not written.
void PlaySoundCommand(C_program& p, C_mission& mission, const S_script_args& a) {
  Y3D_frame* place = p.IsFrmIndex(a.a[1].i) ? p.GetFrm(a.a[1].i) : nullptr;
  if (!place) {
    if (!p.GetOwner()) return;
    place = p.GetOwner()->GetFrame();
  }
  // The full range is the outer distance and half of it the inner one, so 30 gives 15 and 30.
  const float range = a.a[2].f;
  const float rate = a.a[5].f;
  // A rate of 0 means no fade-in; the call then gets 0.001 in place of the zero.
  const bool fade_in = rate != 0.0f;
  const int32_t id =
      mission.PlaySoundAt(place, a.a[0].text.c_str(), 1, 0.0f, 0.0f, 0.0f, range * 0.5f, range,
                          a.a[3].f, fade_in, fade_in ? rate : 0.001f, 0);
  // The id is kept as a float, the form in which PLAYSOUNDSTOP reads it back through StreamIdVar.
  if (p.IsFltIndex(a.a[4].i)) p.flt[static_cast<size_t>(a.a[4].i)] = static_cast<float>(id);
}

// Sets the volume from the time the command has been running, so uneven steps do not change the
// length of the fade. From 1 to 0 over 1000 ms, the run at 250 ms has share 0.25 and volume 0.75.
S_command_end SoundFadeCommand(C_program& p, const S_script_args& a) {
  const auto duration = static_cast<uint32_t>(a.a[1].i);
  if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i)) {
    // A zero duration goes straight to the end volume and avoids dividing by zero.
    float share = duration ? static_cast<float>(p.command_ms) / static_cast<float>(duration) : 1.0f;
    // The last run can come late, say at 1050 of 1000 ms; the cap makes it land exactly on the end
    // volume.
    if (share > 1.0f) share = 1.0f;
    const float start = a.a[2].f, end = a.a[3].f;
    if (!sound->IsOn()) sound->SetOn(true);
    sound->SetVolume(start + share * (end - start));
    sound->Update();
  }
  // The wait depends on the time alone, so the script's timing stays the same even when the sound
  // frame is missing.
  return p.command_ms < duration ? S_command_end::Stay() : S_command_end::Advance();
}

// A stream's picture on the first material of a visual's mesh.
void StreamConnectCommand(C_program& p, C_mission& mission, const S_script_args& a) {
  int32_t id;
  if (!StreamIdVar(p, a.a[0].i, &id) || !p.IsFrmIndex(a.a[1].i)) return;
  Y3D_frame* frame = p.GetFrm(a.a[1].i);
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return;
  auto* visual = static_cast<Y3D_visual*>(frame);
  // Only visuals of the object type with a mesh have the face groups read next. Each step down to
  // the material can come back empty, and then the picture is left unconnected.
  if (visual->GetVisualType() != Y3DVISUAL_OBJECT || !visual->GetMesh()) return;
  Y3D_face_group* group = visual->GetMesh()->GetGroup(0);
  Y3D_material* material = group ? group->GetMaterial(0) : nullptr;
  if (!material) return;
  YGraph_image* stream = mission.FindStream(id);
  // A stream without a picture, such as plain music, leaves the texture's source alone.
  if (!stream || !stream->HasPicture()) return;
  if (Y3D_texture* texture = material->GetTextureRef()) texture->SetSource(stream->GetPicture());
}

}  // namespace

// Commands on sound frames sit in the first switch, those on the mission's streams in the second.
// No opcode is in both, so a command handled above falls through the second one unchanged. A new
// command that uses m belongs below the mission check.
S_command_end ExecSoundCommand(C_program& program, int32_t opcode, S_script_args* args) {
  C_program& p = program;
  C_mission* mission = CommandMission();
  // The two switches have no argument record.
  if (opcode == OP_CITYMUSIC_OFF || opcode == OP_CITYMUSIC_ON) {
    if (mission) mission->SetCityMusic(opcode == OP_CITYMUSIC_OFF);
    return S_command_end::Advance();
  }
  if (!args) return S_command_end::Advance();
  if (opcode == OP_SOUNDFADE) return SoundFadeCommand(p, *args);
  const S_script_args& a = *args;
  int32_t id = -1;
  switch (opcode) {
    case OP_PLAYSOUNDEX:
      // Playing starts only when the sound could be constructed. Looping is switched on first, so
      // it goes on until STOPSOUND.
      if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i);
          sound && mission && mission->combat->ConstructSound(sound, a.a[1].i)) {
        sound->SetLooping(1);
        sound->Play(1, 1);
      }
      break;
    case OP_STOPSOUND:
      if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i)) sound->Play(0, 1);
      break;
    case OP_GETSOUNDTIME:
      if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i); sound && p.IsFltIndex(a.a[1].i))
        p.flt[static_cast<size_t>(a.a[1].i)] = static_cast<float>(sound->GetLength());
      break;
    case OP_SOUND_GETVOLUME:
      if (!p.IsFltIndex(a.a[1].i)) break;
      if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i))
        p.flt[static_cast<size_t>(a.a[1].i)] = sound->volume;
      break;
    case OP_SOUND_SETVOLUME:
      if (Y3D_sound* sound = SoundFrameVar(p, a.a[0].i)) {
        float volume = 0.0f;
        if (!p.ReadOperand(a.a[1], &volume)) volume = 0.0f;
        // Limits the volume to 0 to 1; an operand that cannot be read counts as 0 and so mutes the
        // sound.
        sound->SetVolume(volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume));
      }
      break;
    default: break;
  }
  if (!mission) return S_command_end::Advance();
  C_mission& m = *mission;
  switch (opcode) {
    case OP_PLAYSOUND: PlaySoundCommand(p, m, a); break;
    case OP_PLAYSOUNDSTOP:
      if (!StreamIdVar(p, a.a[0].i, &id)) break;
      // As in PLAYSOUND, a rate of 0 means no fade, and 0.001 is passed in its place.
      if (a.a[1].f == 0.0f)
        m.HoldSound(id, false, 0.001f);
      else
        m.HoldSound(id, true, a.a[1].f);
      break;
    case OP_STREAM_CREATE:
      // Without a variable to hold the id no stream is created, since the script could never stop
      // or destroy it.
      if (!p.IsFltIndex(a.a[0].i)) break;
      id = m.CreateStream(0);
      p.flt[static_cast<size_t>(a.a[0].i)] = static_cast<float>(id);
      m.OpenStream(a.a[1].text.c_str(), id);
      break;
    case OP_STREAM_CONNECT: StreamConnectCommand(p, m, a); break;
    case OP_STREAM_PLAY:
      if (!StreamIdVar(p, a.a[0].i, &id)) break;
      if (YGraph_image* stream = m.FindStream(id)) {
        stream->Play();
        // The stream object takes the player's music volume from the options, while the mission's
        // own volume for it starts at full. City music stops only if the stream exists.
        stream->SetVolume(g_profile.Options().music_volume);
        m.SetStreamVolume(id, 1.0f);
        m.StopCityMusic();
      }
      break;
    case OP_STREAM_PAUSE:
      if (!StreamIdVar(p, a.a[0].i, &id)) break;
      if (YGraph_image* stream = m.FindStream(id)) stream->Pause();
      break;
    case OP_STREAM_STOP:
      if (!StreamIdVar(p, a.a[0].i, &id)) break;
      if (YGraph_image* stream = m.FindStream(id)) {
        stream->Stop();
        // Unlike STREAM_PAUSE, a stop also rewinds, so the next play starts from the beginning.
        stream->SetPosition(0);
      }
      break;
    case OP_STREAM_DESTROY:
      if (StreamIdVar(p, a.a[0].i, &id)) m.DestroyStream(id);
      break;
    case OP_STREAM_FADEVOL:
      // The script's order is id, time, start, end, while the call takes the time last.
      if (StreamIdVar(p, a.a[0].i, &id)) m.FadeStream(id, a.a[2].f, a.a[3].f, a.a[1].i);
      break;
    case OP_STREAM_SETLOOP:
      if (StreamIdVar(p, a.a[0].i, &id)) m.SetStreamLoop(id, a.a[1].i != 0);
      break;
    case OP_STREAM_SETPOS: {
      if (!StreamIdVar(p, a.a[0].i, &id) || !p.IsFltIndex(a.a[1].i)) break;
      const int32_t position = ScriptFloatToInt(p.flt[static_cast<size_t>(a.a[1].i)]);
      if (YGraph_image* stream = m.FindStream(id))
        stream->SetPosition(static_cast<uint32_t>(position));
      break;
    }
    case OP_STREAM_GETPOS:
      if (!StreamIdVar(p, a.a[0].i, &id) || !p.IsFltIndex(a.a[1].i)) break;
      if (YGraph_image* stream = m.FindStream(id)) {
        uint32_t position = 0;
        stream->GetPosition(&position);
        // A float holds whole numbers exactly only up to 16777216, so a larger position comes back
        // slightly rounded when it is read and set again.
        p.flt[static_cast<size_t>(a.a[1].i)] = static_cast<float>(position);
      }
      break;
    case OP_SETFILMMUSIC:
      if (StreamIdVar(p, a.a[0].i, &id)) m.AddFilmMusic(id);
      break;
    case OP_GETFILMMUSIC:
      // Here a[0] is the variable that receives the id, not one that supplies it; the list index
      // is the literal in a[1].
      if (p.IsFltIndex(a.a[0].i))
        p.flt[static_cast<size_t>(a.a[0].i)] = static_cast<float>(m.GetFilmMusic(a.a[1].i));
      break;
    default: break;
  }
  return S_command_end::Advance();
}
