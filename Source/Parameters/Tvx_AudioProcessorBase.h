#pragma once

#include "VK_Shared_Lib/Parameters/AudioProcessorBase.h"

// The product's base for engine objects that follow parameters through mirrors.
// The voice engine derives from it for its sample-rate forwarding; the product's
// own parameter changes reach the engine as events instead.
class Tvx_AudioProcessorBase : public varnek::AudioProcessorBase
{
public:
    using varnek::AudioProcessorBase::AudioProcessorBase;
};
