#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// Which scene graph draws the application's windows. Where the only OpenGL is a software
// rasterizer (Mesa's llvmpipe, softpipe or swrast: virtual machines, remote desktops, Xvfb), Qt
// Quick's own software renderer draws the same screens with a fraction of the memory and CPU: the
// GL stack alone held 70 MB and drew every spinner frame on the processor anyway. A real GPU keeps
// OpenGL, and a backend the user names (QT_QUICK_BACKEND, QSG_RHI_BACKEND) always wins.
namespace corvane {

// Whether a GL_RENDERER string names a software rasterizer.
bool isSoftwareRasterizer(const QByteArray &renderer);

struct SceneGraphChoice
{
    enum class Reason {
        UserNamedBackend,   // the environment names one: nothing is probed
        NoDirectRendering,  // an X server that offers its clients no GPU
        NoOpenGL,           // no OpenGL context could be made
        SoftwareRasterizer, // GL_RENDERER names one
        Hardware,
    };
    bool software = false;
    Reason reason = Reason::Hardware;
    QByteArray renderer; // what the probe read; empty when it read nothing
};

// The choice, from the environment (`variable` reads one), whether the X server offers direct
// rendering (`directRendering`; nullopt off X11) and the renderer `probe` reads (empty when no
// OpenGL context can be made). Each is asked only when what came before leaves the choice open:
// an X server without direct rendering has Mesa draw in software for certain, with no need to
// load the GL stack to read its name (which alone keeps 60 MB and 17 threads).
SceneGraphChoice chooseSceneGraph(const std::function<QByteArray(const char *)> &variable,
                                  const std::function<std::optional<bool>()> &directRendering,
                                  const std::function<QByteArray()> &probe);

// Decides for this process and puts the choice in force, with frames paced to the screen where the
// software scene graph draws (frame_pacing.h): call once the QGuiApplication exists and before any
// window is made. Logs the choice.
SceneGraphChoice applySceneGraphChoice();

} // namespace corvane
