#include "demo_app.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pose {
    float x, y, z;
};

struct MoveCase {
    std::string keys;
    float yaw, pitch, frameRate;
    Pose expected;
};

void press(DemoApp &app, const std::string &keys) {
    for (char k : keys)
        app.keyDown[static_cast<unsigned char>(k)] = 1;
}

}  // namespace

TEST(CameraTest, MovementKeysTable) {
    // The camera starts at (0, 2, 0) with walkSpeed 0.3.
    const MoveCase cases[] = {
        {"W", 0, 0, 30, {0, 2, -0.3f}},
        {"S", 0, 0, 30, {0, 2, 0.3f}},
        {"A", 0, 0, 30, {-0.3f, 2, 0}},
        {"D", 0, 0, 30, {0.3f, 2, 0}},
        {"W", 90, 0, 30, {-0.3f, 2, 0}},
        {"S", 90, 0, 30, {0.3f, 2, 0}},
        {"A", 90, 0, 30, {0, 2, 0.3f}},
        {"D", 90, 0, 30, {0, 2, -0.3f}},
        {"W", 0, 30, 30, {0, 2.15f, -0.25980762f}},
        {"S", 0, 30, 30, {0, 1.85f, 0.25980762f}},
        {"A", 0, 30, 30, {-0.3f, 2, 0}},
        {"W", 0, 0, 60, {0, 2, -0.15f}},
        {"W", 0, 0, 15, {0, 2, -0.6f}},
        {"WA", 0, 0, 30, {-0.3f, 2, -0.3f}},
        {"WS", 0, 0, 30, {0, 2, 0}},
        {"AD", 0, 0, 30, {0, 2, 0}},
        {"WSAD", 45, 10, 30, {0, 2, 0}},
        {"", 33, 12, 30, {0, 2, 0}},
    };
    for (const MoveCase &c : cases) {
        DemoApp app;
        app.camYaw = c.yaw;
        app.camPitch = c.pitch;
        app.frameRate = c.frameRate;
        press(app, c.keys);
        app.applyMovementKeys();
        const std::string what = "keys '" + c.keys + "' yaw " + std::to_string(c.yaw) + " pitch " +
                                 std::to_string(c.pitch) + " fps " + std::to_string(c.frameRate);
        EXPECT_NEAR(app.camX, c.expected.x, 1e-6) << what;
        EXPECT_NEAR(app.camY, c.expected.y, 1e-6) << what;
        EXPECT_NEAR(app.camZ, c.expected.z, 1e-6) << what;
        EXPECT_EQ(app.camYaw, c.yaw) << "moving never turns";
        EXPECT_EQ(app.camPitch, c.pitch);
    }
}

TEST(CameraTest, StraightMovesAreExactAndKeepTheRestUntouched) {
    DemoApp app;
    app.keyDown['W'] = 1;
    app.applyMovementKeys();
    EXPECT_EQ(app.camX, 0.0f);
    EXPECT_EQ(app.camY, 2.0f) << "pitch 0 keeps the height";
    EXPECT_EQ(app.camZ, -0.3f);

    DemoApp idle;
    idle.camX = 1.25f;
    idle.camZ = -7.5f;
    idle.keyDown['Q'] = 1;  // not a movement key
    idle.applyMovementKeys();
    EXPECT_EQ(idle.camX, 1.25f);
    EXPECT_EQ(idle.camY, 2.0f);
    EXPECT_EQ(idle.camZ, -7.5f);
}

TEST(CameraTest, MouseLookTable) {
    struct Case {
        float yaw, pitch, dx, dy;
        float expectedYaw, expectedPitch;
    };
    const Case cases[] = {
        {0, 0, 100, 0, -30, 0},     {0, 0, 0, -100, 0, -30},
        {0, 0, 10, 5, -3, 1.5f},    {0, 85, 0, 20, 0, 90},      // 91 clamps to 90
        {0, -85, 0, -20, 0, -90},                               // -91 clamps to -90
        {0, 90, 0, 1000, 0, 90},    {350, 0, -100, 0, 380, 0},  // the yaw is never wrapped
        {-350, 0, 100, 0, -380, 0}, {12.5f, -7, 0, 0, 12.5f, -7},
    };
    for (const Case &c : cases) {
        DemoApp app;
        app.camYaw = c.yaw;
        app.camPitch = c.pitch;
        app.applyMouseLook(c.dx, c.dy);
        EXPECT_NEAR(app.camYaw, c.expectedYaw, 1e-5) << "dx " << c.dx << " from " << c.yaw;
        EXPECT_NEAR(app.camPitch, c.expectedPitch, 1e-5) << "dy " << c.dy << " from " << c.pitch;
        EXPECT_EQ(app.camX, 0.0f);
    }
}

TEST(CameraTest, TurnIsNotScaledByTheFrameRate) {
    DemoApp app;
    app.frameRate = 120;
    app.applyMouseLook(100, 100);
    EXPECT_NEAR(app.camYaw, -30, 1e-5);
    EXPECT_NEAR(app.camPitch, 30, 1e-5);
}

TEST(CameraTest, SinglePrecisionArithmeticHandWorked) {
    // Worked by hand in floats. 90 x 0.017453292f rounds to 1.57079637f, just
    // past pi/2: its sine rounds to 1 and its cosine is -4.37113883e-8, so W
    // at yaw 90 also moves Z by 0.3f x 4.37113883e-8 = 1.3113417e-8, where
    // double arithmetic with the exact angle gives about 1e-17.
    struct Case {
        std::string keys;
        float yaw, pitch;
        Pose expected;
    };
    const Case cases[] = {
        {"W", 90, 0, {-0.3f, 2.0f, 0x1.c292d6p-27f}},
        {"A", 0, 0, {-0.3f, 2.0f, -0x1.c292d6p-27f}},
        // -30 x 0.017453292f = -0.523598790f: sine -0.5, cosine 0.866025388f;
        // 2 + 0.5 x 0.3f = 2.15000010f, 0.866025388f x 0.3f = 0.259807616f.
        {"W", 0, 30, {0.0f, 0x1.133334p+1f, -0x1.0a0b02p-2f}},
    };
    for (const Case &c : cases) {
        DemoApp app;
        app.camYaw = c.yaw;
        app.camPitch = c.pitch;
        press(app, c.keys);
        app.applyMovementKeys();
        EXPECT_EQ(app.camX, c.expected.x) << c.keys << " yaw " << c.yaw << " pitch " << c.pitch;
        EXPECT_EQ(app.camY, c.expected.y) << c.keys << " yaw " << c.yaw << " pitch " << c.pitch;
        EXPECT_EQ(app.camZ, c.expected.z) << c.keys << " yaw " << c.yaw << " pitch " << c.pitch;
    }

    // One pixel: 1 / 100 rounds to 0.00999999978f and x 30 to 0.299999982f,
    // not 0.3f; three such turns come to 0.899999976f.
    DemoApp app;
    app.applyMouseLook(1, 0);
    EXPECT_EQ(app.camYaw, -0x1.333332p-2f);
    app.applyMouseLook(1, 0);
    app.applyMouseLook(1, 0);
    EXPECT_EQ(app.camYaw, -0x1.ccccccp-1f);
}
