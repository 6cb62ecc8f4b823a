// The speeches that scripts started, and the pause of every sound, voice and
// music stream while the in-game menu is open.
#include "game/framework/actor.h"
#include "game/presentation/speech.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/ygraph_image.h"

namespace {

// Records and stops every playing sound frame below the frame, depth first.
void PauseSoundTree(Y3D_frame* frame, std::vector<S_paused_sound>& out) {
  // Ends the recursion, and also lets PauseSounds pass a scene child that may be absent.
  if (!frame) return;
  for (Y3D_frame* child : frame->Children()) {
    if (child->GetType() == Y3DFRAME_SOUND) {
      auto* s = static_cast<Y3D_sound*>(child);
      if (s->IsPlaying(0)) {
        S_paused_sound r;
        // Held while paused: the menu may end the mission before the resume.
        s->AddRef();
        r.sound = s;
        r.volume = s->volume;
        r.loop = s->loop;
        r.setting = static_cast<int32_t>(s->sound_type);
        // The position is read before the stop below, so that ResumeSounds can go on from the same
        // place.
        r.position = s->GetPosition();
        out.push_back(r);
        s->Play(0, 1);
      }
    }
    PauseSoundTree(child, out);
  }
}

}  // namespace

void C_mission::AddSpeech(C_actor* actor, int32_t slot) { active_speech.push_back({actor, slot}); }

// The slot alone decides; the actor is ignored, and every record with that slot goes.
void C_mission::RemoveSpeech(C_actor*, int32_t slot) {
  for (size_t i = 0; i < active_speech.size();) {
    if (active_speech[i].slot != slot) {
      ++i;
      continue;
    }
    // The last record moves into the gap and i is not advanced, so the moved record is checked as
    // well.
    active_speech[i] = active_speech.back();
    active_speech.pop_back();
  }
}

void C_mission::StopSpeechOf(C_actor* actor) {
  for (size_t i = 0; i < active_speech.size();) {
    if (active_speech[i].actor != actor) {
      ++i;
      continue;
    }
    StopSpeechSlot(active_speech[i].slot);
    active_speech[i] = active_speech.back();
    active_speech.pop_back();
  }
}

// Gives back the references taken by PauseSoundTree without starting the sounds again.
void C_mission::DropPausedSounds() {
  for (const S_paused_sound& r : paused_sounds) r.sound->Release();
  paused_sounds.clear();
  paused_streams.clear();
}

void C_mission::PauseSounds() {
  // A second pause without a resume would otherwise overwrite nothing and add to the old records,
  // so their references are given up first.
  DropPausedSounds();
  PauseSpeech(true);
  if (Y3D_scene* scene = game ? game->GetScene() : nullptr) {
    PauseSoundTree(scene->GetPrimarySector(), paused_sounds);
    PauseSoundTree(scene->GetChild(1), paused_sounds);
  }
  for (size_t i = music_streams.size(); i-- > 0;) {
    S_music_stream& s = music_streams[i];
    if (!s.stream || s.stream->GetState() != kMediaPlaying) continue;
    // The id is kept and not the pointer, since the stream may be destroyed before the resume.
    paused_streams.push_back(s.id);
    s.stream->Pause();
  }
}

void C_mission::ResumeSounds(bool resume_streams) {
  for (size_t i = paused_sounds.size(); i-- > 0;) {
    const S_paused_sound& r = paused_sounds[i];
    Y3D_sound* s = r.sound;
    s->SetSoundType(static_cast<uint32_t>(r.setting));
    s->SetVolume(r.volume);
    s->SetLooping(r.loop);
    s->SetOn(true);
    s->Play(1, 1);
    // The position is set after Play, so the restarted sound jumps to where it was paused.
    s->SetPosition(r.position);
    s->Update();
    s->Commit();
    s->Release();
  }
  // When this is false the paused streams stay paused, and their ids are still forgotten below.
  if (resume_streams) {
    for (size_t i = paused_streams.size(); i-- > 0;) {
      // A stream destroyed meanwhile is gone from the list.
      for (S_music_stream& s : music_streams)
        if (s.id == paused_streams[i] && s.stream) s.stream->Play();
    }
  }
  // A plain clear is right here: the loop has already released each sound, and DropPausedSounds
  // would do so again.
  paused_sounds.clear();
  paused_streams.clear();
  PauseSpeech(false);
}
