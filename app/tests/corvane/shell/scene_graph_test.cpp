#include "corvane/shell/scene_graph.h"

#include <QHash>

#include <gtest/gtest.h>

#include <optional>

using Reason = corvane::SceneGraphChoice::Reason;

// The software scene graph where OpenGL is Mesa's software rasterizer or cannot be had at all, and
// on an X server that offers no GPU (without loading the GL stack to ask); OpenGL on a GPU, also
// one whose driver names LLVM. A backend the user names always wins, and then nothing is asked.
TEST(SceneGraph, SoftwareOnlyWhereOpenGLIsSoftwareAndTheUserNamesNoBackend)
{
    const std::optional<bool> notX11, noDri = false, dri = true;
    const QByteArray llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)", intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    struct Case
    {
        QHash<QByteArray, QByteArray> environment;
        std::optional<bool> directRendering;
        QByteArray renderer;
        bool software;
        Reason reason;
        int probes;
    };
    const Case cases[] = {
        {{}, noDri, intel, true, Reason::NoDirectRendering, 0},
        {{}, dri, llvmpipe, true, Reason::SoftwareRasterizer, 1},
        {{}, dri, intel, false, Reason::Hardware, 1},
        {{}, dri, "", true, Reason::NoOpenGL, 1},
        {{}, notX11, llvmpipe, true, Reason::SoftwareRasterizer, 1},
        {{}, notX11, "softpipe", true, Reason::SoftwareRasterizer, 1},
        {{}, notX11, "Software Rasterizer", true, Reason::SoftwareRasterizer, 1},
        {{}, notX11, "", true, Reason::NoOpenGL, 1},
        {{}, notX11, "AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false,
         Reason::Hardware, 1},
        {{}, notX11, "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, Reason::Hardware, 1},
        {{{"QT_QUICK_BACKEND", "software"}}, dri, intel, false, Reason::UserNamedBackend, 0},
        {{{"QT_QUICK_BACKEND", "rhi"}}, noDri, llvmpipe, false, Reason::UserNamedBackend, 0},
        {{{"QMLSCENE_DEVICE", "softwarecontext"}}, dri, llvmpipe, false, Reason::UserNamedBackend, 0},
        {{{"QSG_RHI_BACKEND", "opengl"}}, noDri, llvmpipe, false, Reason::UserNamedBackend, 0},
        {{{"QT_QUICK_BACKEND", ""}}, dri, llvmpipe, true, Reason::SoftwareRasterizer, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer.toStdString() + (c.directRendering ? (*c.directRendering ? ", DRI" : ", no DRI") : "")
                     + (c.environment.isEmpty() ? "" : ", a backend named"));
        int probes = 0;
        const corvane::SceneGraphChoice choice = corvane::chooseSceneGraph(
            [&](const char *name) { return c.environment.value(name); }, [&] { return c.directRendering; },
            [&] {
                ++probes;
                return c.renderer;
            });
        EXPECT_EQ(choice.software, c.software);
        EXPECT_EQ(choice.reason, c.reason);
        EXPECT_EQ(probes, c.probes);
    }
}
