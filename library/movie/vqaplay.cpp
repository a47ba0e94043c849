// Playing a movie: one load and one draw attempt per pass, the picture kept
// in step with the movie clock, late frames dropped within limits.
#include "library/movie/vqa.h"
#include "library/movie/vqaaudio.h"
#include "platform/timer.h"

int32_t Movie_Frame_Timing(MoviePlayer* player)
{
    MovieData* data = player->Data;
    const MovieConfig& config = player->Config;
    MovieFrame* frame = data->DrawFrame;
    // Frames past the limit may already sit in the ring from priming.
    if (!(frame->Flags & MOVIE_FRAME_LOADED) || frame->Number >= data->FrameLimit) {
        ++data->DrawsRefused;
        return MOVIE_NOT_LOADED;
    }
    if (config.OptionFlags & MOVIE_OPTION_SINGLE_STEP) {
        data->LastDrawnFrame = frame->Number;
        return MOVIE_OK;
    }

    // Once the sound has run dry, late frames may go to catch up with it.
    if (data->Sound.UnderrunSeen.exchange(0)) player->Config.DrawFlags &= ~MOVIE_DRAW_NO_SKIP;
    const int32_t now = Read_Movie_Clock(player);
    const uint64_t due = uint64_t(uint32_t(now)) * uint32_t(config.DrawRate) / 60;
    if (config.FrameRate != config.DrawRate) {
        if (int64_t(now) - data->LastDrawTime < 60 / config.DrawRate) return MOVIE_TOO_EARLY;
    } else if (due < uint64_t(frame->Number)) {
        return MOVIE_TOO_EARLY;
    }

    if (frame->Number - data->LastDrawnFrame >= config.FrameRate / 5 || (config.DrawFlags & MOVIE_DRAW_NO_SKIP)) {
        data->LastDrawnFrame = frame->Number;
        return MOVIE_OK;
    }

    // Late frames go, but never a key frame or one that changes the palette.
    for (;;) {
        if (!(frame->Flags & MOVIE_FRAME_LOADED)) return MOVIE_NOT_LOADED;
        if ((frame->Flags & (MOVIE_FRAME_KEY | MOVIE_FRAME_PALETTE)) || uint64_t(frame->Number) >= due) break;
        if (config.DrawerCallback && config.DrawerCallback(nullptr, frame->Number) != 0) return MOVIE_END;
        frame->Flags = 0;
        ++data->FramesSkipped;
        data->DrawFrame = frame = frame->Next;
    }
    data->LastDrawnFrame = frame->Number;
    data->LastDrawTime = now;
    return MOVIE_OK;
}

namespace {

void Start_Sound_When_Ready(MoviePlayer* player, bool keep_clock)
{
    MovieData* data = player->Data;
    MovieSound& sound = data->Sound;
    if (!(player->Config.OptionFlags & MOVIE_OPTION_SOUND) || !sound.BlockFlags || data->SoundRefused ||
        (sound.Flags & MOVIE_SOUND_STREAMING) || (data->State & MOVIE_PAUSED_FLAG) ||
        !sound.BlockFlags[sound.CurrentBlock].load()) {
        return;
    }
    const int32_t now = keep_clock ? Read_Movie_Clock(player) : 0;
    if (Start_Movie_Sound(player) != 0) {
        data->SoundRefused = 1;
        return;
    }
    if (keep_clock) Set_Movie_Clock(player, now, player->Config.TimerMethod);
}

}  // namespace

int32_t MoviePlayer::Show_Frame()
{
    MovieData* data = Data;
    if (!data || !(data->State & MOVIE_DRAWN)) return 0;
    const int32_t result = data->Show ? data->Show(this) : 0;
    data->ShownFrameNumber = data->ShownFrame->Number;
    data->ShownFrame->Flags = 0;
    data->State &= ~MOVIE_DRAWN;
    if (result != 0) data->State |= MOVIE_DRAW_DONE | MOVIE_LOAD_DONE;
    return result;
}

// The process priority stays as it is: raising it is not ours to do here,
// and the loop never waits on anything that a higher priority would hasten.
int32_t MoviePlayer::Play(int32_t mode)
{
    MovieData* data = Data;
    if (!data) return MOVIE_END;
    constexpr int32_t done = MOVIE_DRAW_DONE | MOVIE_LOAD_DONE;

    if (!(data->State & MOVIE_SET_UP)) {
        Configure_Movie_Drawing(this);
        data->SoundRefused = 0;
        Start_Sound_When_Ready(this, false);
        Set_Movie_Clock(this, int32_t(int64_t(data->DrawFrame->Number) * 60 / Config.DrawRate), Config.TimerMethod);
        data->StartTime = Read_Movie_Clock(this);
        data->State |= MOVIE_SET_UP;
    }

    if (mode == 2) {
        if (!(data->State & MOVIE_PAUSED_FLAG)) {
            data->State |= MOVIE_PAUSED_FLAG;
            data->EndTime = Read_Movie_Clock(this);
            Stop_Movie_Sound(this);
        }
        return MOVIE_PAUSED;
    }
    if (data->State & MOVIE_PAUSED_FLAG) {
        data->State &= ~MOVIE_PAUSED_FLAG;
        if ((Config.OptionFlags & MOVIE_OPTION_SOUND) && data->Sound.Ring && Start_Movie_Sound(this) != 0) {
            Stop_Movie_Sound(this);
            data->State |= done;
            return MOVIE_END;
        }
        Set_Movie_Clock(this, data->EndTime, Config.TimerMethod);
    }

    int32_t result = 0;
    bool stopped = false;
    while ((data->State & done) != done) {
        // A track that was not primed starts once its first block is in;
        // else a ring filled meanwhile would hold the loader up for ever.
        Start_Sound_When_Ready(this, true);
        bool busy = false;
        int32_t loaded = MOVIE_END;
        if (!(data->State & MOVIE_LOAD_DONE)) {
            loaded = Load_Frame();
            if (loaded == MOVIE_OK) {
                ++data->FramesLoaded;
                busy = true;
            } else if (loaded != MOVIE_NOT_LOADED && loaded != MOVIE_SHOW_PENDING) {
                data->State |= MOVIE_LOAD_DONE;
            }
        } else {
            ++MovieIdleCount;
        }
        // Once the track's last chunk is in, its end is heard and the clock
        // runs on through the silence after it.
        if ((data->State & MOVIE_LOAD_DONE) || data->NextFrame > data->Sound.LastChunkFrame) {
            Flush_Movie_Sound(this);
        }

        if (Config.DrawFlags & MOVIE_DRAW_NONE) {
            data->State |= MOVIE_DRAW_DONE;
            data->DrawFrame->Flags = 0;
            data->DrawFrame = data->DrawFrame->Next;
        } else {
            const int32_t drawn = data->Draw(this);
            if (drawn == MOVIE_OK) {
                ++data->FramesDrawn;
                result = data->CurrentFrame;
                busy = true;
                Show_Frame();
            } else if (drawn == MOVIE_END) {
                stopped = true;
                break;
            } else {
                if (drawn == MOVIE_NOT_LOADED && (data->State & MOVIE_LOAD_DONE)) data->State |= MOVIE_DRAW_DONE;
                if (mode == 1) result = drawn;
                // The frame ring is full of pictures waiting for a clock that
                // waits for sound the loader cannot reach: time goes on in silence.
                MovieSound& sound = data->Sound;
                if (loaded == MOVIE_NOT_LOADED && drawn == MOVIE_TOO_EARLY && sound.SilentBlocks.load() > 0) {
                    sound.LoaderWaiting.store(1);
                }
            }
        }
        if (mode == 1) break;
        // Nothing to do until the clock moves on.
        if (!busy) platform::Clock_Idle();
    }

    if (stopped) data->State |= done;
    if ((data->State & done) == done || mode == 3) {
        result = MOVIE_END;
        data->EndTime = Read_Movie_Clock(this);
    }
    if (mode != 1) Stop_Movie_Sound(this);
    return result;
}
