// The host's record of one running command. The effect holds it as its PF_ProgPtr; callbacks and suites
// that get no effect reference find it as the command running on their thread.
#pragma once

#include <deque>
#include <map>

#include "hostsim/host.h"
#include "hostsim/image.h"

namespace hostsim {

// A frame between SMART_PRE_RENDER and SMART_RENDER: the layers checked out and the pixels handed out.
struct FrameState {
    const FrameRequest* request = nullptr;
    FrameResult* result = nullptr;
    struct LayerCheckout {
        PF_ParamIndex index = 0;
        double seconds = 0;
        PF_Rect rect{};  // the result rectangle granted at checkout, in the layer's pixels
    };
    std::map<A_long, LayerCheckout> layers;  // by checkout id
    std::deque<PF_EffectWorld> worlds;       // descriptors handed out
    Image output;
    PF_EffectWorld outputWorld{};
};

}  // namespace hostsim

struct PF_ProgressInfo {
    hostsim::Host* host = nullptr;
    hostsim::EffectInstance* instance = nullptr;
    PF_Cmd cmd = 0;
    A_long currentTime = 0;
    A_long timeStep = 1;
    A_u_long timeScale = 1;
    PF_RationalScale downsampleX{1, 1}, downsampleY{1, 1};
    hostsim::CommandRecord record;
    std::deque<hostsim::Image> images;  // pixels handed out during the command
    hostsim::FrameState* frame = nullptr;
};

namespace hostsim {

// The command running on this thread, or null outside any command.
PF_ProgressInfo* currentCommand();

// Makes a command this thread's current one for the scope's life; commands may nest.
class CommandScope {
  public:
    explicit CommandScope(PF_ProgressInfo& command);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    PF_ProgressInfo* previous_;
};

inline double toSeconds(A_long value, A_u_long scale) {
    return static_cast<double>(value) / static_cast<double>(scale);
}

}  // namespace hostsim
