// A started engine on the recording renderer, and small content made with the
// format writers, for the engine's in-process tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_probe.h"

namespace kvtest {

extern const char kPipeline[];

// A material whose shader and texture are never loaded: enough for nodes.
extern const char kMaterial[];

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;

    kv::RecordingBackend &recorder() {
        return *static_cast<kv::RecordingBackend *>(engine.backend());
    }
    KvResource addLoaded(int type, const char *name, const std::vector<uint8_t> &bytes);
    KvResource addLoaded(int type, const char *name, const std::string &text);

    // A model "figure" with a root joint "hip" (index 0, 1 up) and a child
    // joint "knee" (index 1, 0.5 below the hip), and a mesh over one triangle.
    KvResource loadFigure();
    // An animation of "hip": frames rotating about Z by 0, 90, 180 and 270
    // degrees, and translating x by 0, 1, 2, 3.
    KvResource loadTurn();

    kv::EngineProbe engine{
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); }};
};

// A column-major matrix applied to a point.
void transformPoint(const float *m, const float in[3], float out[3]);

}  // namespace kvtest
