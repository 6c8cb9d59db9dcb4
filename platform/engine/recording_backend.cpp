/*
 * Boils each frame down to counts, settings and the list of pipeline command contexts, and appends
 * it to frames, where a test can look at it afterwards.
 */
#include "render_backend.h"

namespace kv {

void RecordingBackend::render(const FrameData &data) {
    Frame frame;
    for (int i = 0; i < 4; ++i)
        frame.viewport[i] = data.viewport[i];
    frame.itemCount = data.items.size();
    frame.lightCount = data.lights.size();
    for (const auto &light : data.lights)
        frame.shadowCasterCount += light.castsShadow ? 1 : 0;
    frame.overlays = data.overlays;
    frame.options = data.options;
    frame.view = data.view;
    frame.projection = data.projection;
    // A frame may come without a pipeline; it is still recorded, with an empty command list.
    if (data.pipeline)
        for (const auto &stage : data.pipeline->stages)
            for (const auto &command : stage.commands)
                frame.commands.push_back(command.context);
    frames.push_back(std::move(frame));
}

}  // namespace kv
