#include "corvane/shell/scene_graph.h"

#include "corvane/shell/frame_pacing.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace corvane {

bool isSoftwareRasterizer(const QByteArray &renderer)
{
    // Mesa's names: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", and swrast's "Software
    // Rasterizer". A GPU driver built with LLVM ("AMD Radeon ... (radeonsi, ..., LLVM 15.0.6)")
    // is hardware.
    const QByteArray name = renderer.toLower();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast")
           || name.contains("software rasterizer");
}

SceneGraphChoice chooseSceneGraph(const std::function<QByteArray(const char *)> &variable,
                                  const std::function<std::optional<bool>()> &directRendering,
                                  const std::function<QByteArray()> &probe)
{
    // QMLSCENE_DEVICE is the older name of QT_QUICK_BACKEND, still read by Qt.
    for (const char *named : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        if (!variable(named).isEmpty())
            return {false, SceneGraphChoice::Reason::UserNamedBackend, {}};
    if (directRendering() == false)
        return {true, SceneGraphChoice::Reason::NoDirectRendering, {}};
    SceneGraphChoice choice;
    choice.renderer = probe();
    // No context at all: OpenGL could not draw the window either.
    if (choice.renderer.isEmpty())
        choice.reason = SceneGraphChoice::Reason::NoOpenGL;
    else if (isSoftwareRasterizer(choice.renderer))
        choice.reason = SceneGraphChoice::Reason::SoftwareRasterizer;
    choice.software = choice.reason != SceneGraphChoice::Reason::Hardware;
    return choice;
}

namespace {
// Whether the X server lets its clients draw on a GPU: DRI3 or DRI2 (Mesa's drivers) or NVIDIA's
// own GLX. Without any, Mesa draws in software: Xvfb, VNC and xrdp servers, a display forwarded
// over SSH. One round trip, with the connection the platform already holds.
std::optional<bool> x11OffersDirectRendering()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const char *names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_query_extension(c, std::strlen(names[i]), names[i]);
    bool offered = false;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
        offered = offered || (reply && reply->present);
        std::free(reply);
    }
    return offered;
}

QByteArray readRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}
} // namespace

SceneGraphChoice applySceneGraphChoice()
{
    const auto variable = [](const char *name) { return qgetenv(name); };
    const SceneGraphChoice choice =
        chooseSceneGraph(variable, x11OffersDirectRendering, readRenderer);
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (shouldPaceFrames(choice.software, variable)) {
        FramePacer::install();
        qInfo().noquote() << "Frames: paced to the screen";
    }
    const QString renderer = QString::fromUtf8(choice.renderer);
    switch (choice.reason) {
    case SceneGraphChoice::Reason::UserNamedBackend:
        qInfo().noquote() << "Scene graph: the backend the environment names";
        break;
    case SceneGraphChoice::Reason::NoDirectRendering:
        qInfo().noquote() << "Scene graph: software (the X server offers no direct rendering)";
        break;
    case SceneGraphChoice::Reason::NoOpenGL:
        qInfo().noquote() << "Scene graph: software (no OpenGL context could be made)";
        break;
    case SceneGraphChoice::Reason::SoftwareRasterizer:
        qInfo().noquote() << QStringLiteral("Scene graph: software (OpenGL is %1)").arg(renderer);
        break;
    case SceneGraphChoice::Reason::Hardware:
        qInfo().noquote() << QStringLiteral("Scene graph: OpenGL (%1)").arg(renderer);
        break;
    }
    return choice;
}

} // namespace corvane
