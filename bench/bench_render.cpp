// Frame time of the rasterizer device against OpenGL on Mesa's llvmpipe, the same
// geometry, lights, fog and size, in the same run. Each benchmark draws one frame with
// each and reports device_ms, llvmpipe_ms and their ratio.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rm/rm.h"

namespace {

// ---- the shared scenes ---------------------------------------------------------------------

struct Vertex {
    // Three floats of position, three of normal and two of texture coordinate. GlRig uploads the
    // vector of these unchanged into one vertex buffer and reads each part by offsetof with a
    // stride of sizeof(Vertex), so the field order is what OpenGL sees.
    float x, y, z, nx, ny, nz, u, v;
};

// One placement of the shared triangle list. In GlRig, color tints the mesh and an alpha byte
// below 0xFF makes it blended. In DeviceRig, any color other than opaque white gets a cloned mesh.
struct Instance {
    rm::Vector pos;
    rm::Color color;
};

struct Scene {
    std::vector<Vertex> tris;        // 3 vertices per triangle, clockwise from the front
    std::vector<Instance> instances;
    // Both rigs read these flags, so the texture, the lights and the fog are switched on or off
    // together for the device and for OpenGL.
    bool textured = false, lit = false, fog = false;
    bool own_meshes = false;         // every instance gets a mesh of its own, as in the editor
};

// A UV sphere as separate triangles: 2 * slices * stacks of them.
void SphereTriangles(std::vector<Vertex>& out, float r, int slices, int stacks) {
    // Maps grid point (i, j) to the sphere. phi runs from 0 at j = 0, the top point (0, r, 0), to
    // pi at j = stacks, and th runs once around. The unit direction doubles as the normal, u spans
    // 0..4 (four texture repeats around) and v spans 0..2. For example, slices 32 and i = 8 give
    // th = pi/2, so the direction lies in the x-y plane and u = 1.
    auto at = [&](int i, int j) {
        float phi = 3.14159265f * float(j) / float(stacks), th = 2 * 3.14159265f * float(i) / float(slices);
        rm::Vector d{std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)};
        return Vertex{d.x * r, d.y * r, d.z * r, d.x, d.y, d.z, float(i) / float(slices) * 4, float(j) / float(stacks) * 2};
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // Each grid cell becomes the two triangles a-b-c and a-c-d. At 32 x 16 that is 512
            // cells, 1024 triangles and 3072 vertices. In the top row a and d are the same pole
            // point, so a-c-d has no area but is still drawn.
            Vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            out.insert(out.end(), {a, b, c, a, c, d});
        }
}

// 49 spheres of 1024 triangles: about 50,000 textured, lit, fogged triangles.
Scene SpheresScene() {
    Scene s;
    s.textured = s.lit = s.fog = true;
    SphereTriangles(s.tris, 1.0f, 32, 16);
    // A 7 x 7 grid with x from -7.8 to 7.8 in steps of 2.6 and y from -6 to 6 in steps of 2. Rows
    // go deeper as they rise: z is 14 for the bottom row and 26 for the top. The color is opaque
    // white, so DeviceRig lets all 49 share one mesh.
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            s.instances.push_back({{float(i - 3) * 2.6f, float(j - 3) * 2.0f, 14.0f + float(j) * 2.0f}, 0xFFFFFFFF});
    return s;
}

// 300 large translucent squares at spread depths, each covering about a tenth of the view.
Scene GlassScene() {
    Scene s;
    const float h = 1.2f;
    // Two triangles make a 2.4 x 2.4 square in the z = 0 plane with normals toward -z, the side
    // facing the camera at the origin. v runs 1 at the bottom to 0 at the top.
    s.tris = {{-h, -h, 0, 0, 0, -1, 0, 1}, {-h, h, 0, 0, 0, -1, 0, 0}, {h, h, 0, 0, 0, -1, 1, 0},
              {-h, -h, 0, 0, 0, -1, 0, 1}, {h, h, 0, 0, 0, -1, 1, 0}, {h, -h, 0, 0, 0, -1, 1, 1}};
    // A fixed seed makes every run place the same squares. Each call steps a 32-bit linear
    // congruential generator and divides its top 24 bits by 2^24, giving a value in [0, 1).
    uint32_t seed = 12345;
    auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return float(seed >> 8) / float(1 << 24); };
    for (int i = 0; i < 300; ++i) {
        // Depth is in [6, 10). x spans +-0.4 z and y +-0.3 z, which keeps each centre inside the
        // view: at 800 x 600 the half-width at depth z is 0.5 z and the half-height is 0.375 z.
        float z = 6 + rnd() * 4;
        // An alpha of 0.3 makes every square translucent. GlRig blends all of them, and DeviceRig
        // gives each one its own cloned mesh, since none is opaque white.
        rm::Color c = rm::CreateColorRGBA(rnd(), rnd(), rnd(), 0.3f);
        s.instances.push_back({{(rnd() - 0.5f) * z * 0.8f, (rnd() - 0.5f) * z * 0.6f, z}, c});
    }
    return s;
}

// The editor's upper bound: 99 objects of 400 triangles, each its own tinted mesh,
// textured and lit, spread over the view at several depths.
Scene ManyObjectsScene() {
    Scene s;
    s.textured = s.lit = s.own_meshes = true;
    // 20 slices by 10 stacks gives 400 triangles per object.
    SphereTriangles(s.tris, 0.7f, 20, 10);
    uint32_t seed = 777;
    auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return float(seed >> 8) / float(1 << 24); };
    // 9 rows of 11 give 99 objects. Depth cycles through 12, 15, 18 and 21 by (i + j) % 4, and x
    // and y scale with depth so that farther objects spread wider. For example, i = 0, j = 0 gives
    // z = 12, x = -6.6 and y = -4.8.
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 11; ++i) {
            const float z = 12 + float((i + j) % 4) * 3;
            // Each channel lies in 0.5..1 with alpha 1, so every object is tinted but opaque and
            // GlRig never turns blending on for this scene.
            const rm::Color c = rm::CreateColorRGBA(0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f, 1);
            s.instances.push_back({{(float(i) - 5) * 0.11f * z, (float(j) - 4) * 0.1f * z, z}, c});
        }
    return s;
}

// n x n texels in squares of 16 that alternate between two colors, so 256 gives 16 x 16 squares.
// Values are 0xAARRGGBB, which GlRig uploads as GL_BGRA bytes; that matches byte order on a
// little-endian machine.
std::vector<uint32_t> CheckerTexels(int n) {
    std::vector<uint32_t> t(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) t[size_t(y) * n + x] = ((x / 16 + y / 16) & 1) ? 0xFFF0F0F0 : 0xFF3060C0;
    return t;
}

// Shared by both rigs so that they draw the same view. GlRig turns kField into a frustum
// half-width of kField * kFront at the near plane, and both use linear fog from kFogStart to
// kFogEnd.
constexpr float kFront = 1, kBack = 100, kField = 0.5f, kFogStart = 5, kFogEnd = 30;

// ---- the device ---------------------------------------------------------------------------

struct DeviceRig {
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Frame> scene, camera;
    rm::Ref<rm::Viewport> viewport;
    rm::Ref<rm::MeshBuilder> mesh;
    // Keeps the tinted clones referenced for as long as the rig lives.
    std::vector<rm::Ref<rm::MeshBuilder>> tinted;

    // Builds the device's version of the scene in the order that later steps depend on: surface,
    // then a device on it, then a root frame with background and fog, then a camera, then a
    // viewport of the full size, then lights, then one mesh, then one child frame per instance.
    DeviceRig(const Scene& sc, int w, int h, dd::PixelFormat format) {
        dd::CreateSurface(w, h, format, surface);
        rm::CreateDeviceFromSurface(surface.get(), device);
        // Blended, depth-sorted transparency; GlRig::Frame imitates this order by hand.
        device->SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
        device->SetQuality(rm::RenderPhong);
        device->SetTextureQuality(1);
        device->SetDither(true);
        scene = rm::CreateFrame(nullptr);
        // The same background as GlRig's clear color and fog color, which are 0x40/255 = 0.25 and
        // 0x50/255 = 0.31.
        scene->SetSceneBackground(0xFF404050);
        if (sc.fog) {
            scene->SetSceneFogEnable(true);
            scene->SetSceneFogColor(0xFF404050);
            scene->SetSceneFogParams(kFogStart, kFogEnd, 1);
        }
        // The camera is a child of the root left at its default place. The identity-plus-mirror
        // modelview in GlRig stands in for it.
        camera = rm::CreateFrame(scene.get());
        rm::CreateViewport(device.get(), camera.get(), 0, 0, w, h, viewport);
        viewport->SetFront(kFront);
        viewport->SetBack(kBack);
        viewport->SetField(kField);
        if (sc.lit) {
            scene->AddLight(rm::CreateLightRGB(rm::LightType::Ambient, 0.2f, 0.2f, 0.2f).get());
            auto sun = rm::CreateFrame(scene.get());
            // The sun's frame faces along (1, -1, 1). GlRig gives GL_LIGHT0 the opposite vector,
            // because an OpenGL directional light is given as the direction toward the light.
            sun->SetOrientation(nullptr, 1, -1, 1, 0, 1, 0);
            sun->AddLight(rm::CreateLightRGB(rm::LightType::Directional, 0.7f, 0.7f, 0.7f).get());
            auto bulb = rm::CreateFrame(scene.get());
            // At the same place and with the same attenuation as GL_LIGHT1 in GlRig.
            bulb->SetPosition(nullptr, 0, 3, 2);
            auto point = rm::CreateLightRGB(rm::LightType::Point, 0.6f, 0.5f, 0.4f);
            point->SetConstantAttenuation(0.5f);
            point->SetLinearAttenuation(0.05f);
            bulb->AddLight(point.get());
        } else {
            // Unlit scenes get full white ambient, so colors come out as in GlRig, where lighting
            // stays off and the vertex color is used directly.
            scene->AddLight(rm::CreateLightRGB(rm::LightType::Ambient, 1, 1, 1).get());
        }
        mesh = rm::CreateMeshBuilder();
        std::vector<rm::Vector> v, n;
        std::vector<uint32_t> faces;
        // Vertices are not shared: each triangle corner keeps its own position and normal, indexed
        // like sc.tris.
        for (size_t i = 0; i < sc.tris.size(); ++i) {
            v.push_back({sc.tris[i].x, sc.tris[i].y, sc.tris[i].z});
            n.push_back({sc.tris[i].nx, sc.tris[i].ny, sc.tris[i].nz});
        }
        // Each face is written as its corner count followed by vertex/normal index pairs, and a
        // single 0 ends the list. The first triangle is 3, 0, 0, 1, 1, 2, 2.
        for (uint32_t i = 0; i < sc.tris.size(); i += 3) faces.insert(faces.end(), {3, i, i, i + 1, i + 1, i + 2, i + 2});
        faces.push_back(0);
        mesh->AddFaces(v, n, faces);
        // Relies on AddFaces leaving texcoords with one entry per vertex, in the same order as
        // sc.tris.
        for (size_t i = 0; i < sc.tris.size(); ++i) mesh->texcoords[i] = {sc.tris[i].u, sc.tris[i].v};
        mesh->SetPerspective(true);
        if (sc.textured) {
            auto tex = rm::Ref<rm::Texture>::Adopt(new rm::Texture);
            tex->width = tex->height = 256;
            tex->texels = CheckerTexels(256);
            mesh->SetTexture(tex.get());
        }
        for (const Instance& in : sc.instances) {
            auto f = rm::CreateFrame(scene.get());
            f->SetPosition(nullptr, in.pos.x, in.pos.y, in.pos.z);
            // Only opaque-white instances in shared-mesh scenes reuse the one mesh: all 49 spheres
            // do. Every square in GlassScene and every object in ManyObjectsScene gets a tinted
            // clone.
            if (in.color == 0xFFFFFFFF && !sc.own_meshes) {
                f->AddVisual(mesh.get());
            } else {
                auto m = mesh->Clone();
                m->SetColor(in.color);
                tinted.push_back(m);
                f->AddVisual(m.get());
            }
        }
    }
    // One complete device frame: clear color and depth, render the scene, update the device.
    // Compare times each call.
    void Frame() {
        viewport->Clear(rm::ClearTarget | rm::ClearZBuffer);
        viewport->Render(scene.get());
        device->Update();
    }
};

// ---- OpenGL on llvmpipe --------------------------------------------------------------------

struct GlRig {
    // GL object names stay 0 until created. ok becomes true only when the constructor reaches its
    // end, so any early return leaves it false.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0, color = 0, depth = 0, vbo = 0, tex = 0;
    int w = 0, h = 0;
    const Scene* sc = nullptr;
    bool ok = false;

    GlRig(const Scene& scene, int width, int height, bool rgb565) : w(width), h(height), sc(&scene) {
        // Both variables are set before the display is initialized, so that Mesa picks its
        // llvmpipe software rasterizer rather than a hardware driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // The surfaceless platform needs no window system. If the extension or display is missing,
        // it falls back to the default display.
        if (get_platform_display) display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return;
        eglBindAPI(EGL_OPENGL_API);
        const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(display, attribs, &config, 1, &count) || count == 0) return;
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        // No EGL surface is made. The context is current without one, and all drawing goes into
        // the framebuffer object built next.
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return;

        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // A 16-bit device surface gets an RGB565 color buffer here, so both sides write the same
        // number of bytes per pixel.
        glRenderbufferStorage(GL_RENDERBUFFER, rgb565 ? GL_RGB565 : GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // An incomplete framebuffer leaves ok false, and Compare then skips the benchmark.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;

        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // The whole triangle list is uploaded once. Frame draws it again for each instance under a
        // translation.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene.tris.size() * sizeof(Vertex)), scene.tris.data(), GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // With the buffer bound, these pointers are byte offsets into it rather than addresses.
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
        glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));

        if (scene.textured) {
            std::vector<uint32_t> texels = CheckerTexels(256);
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Modulate multiplies each texel by the lit or tinted vertex color, as the device's
            // tinted meshes do.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_TEXTURE_2D);
        }
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        // At 800 x 600 this is fx = 0.5 and fy = 0.375 at a near distance of 1, a half-width of
        // 0.5 z at depth z.
        const float fx = kField * kFront, fy = fx * float(h) / float(w);
        glFrustum(-fx, fx, -fy, fy, kFront, kBack);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Left-handed scene coordinates: mirror z, and clockwise faces are the front ones.
        glScalef(1, 1, -1);
        // Back faces are culled, matching the clockwise-front winding of Scene::tris.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_DEPTH_TEST);
        glShadeModel(GL_SMOOTH);
        if (scene.lit) {
            glEnable(GL_LIGHTING);
            const float ambient[] = {0.2f, 0.2f, 0.2f, 1}, sun[] = {0.7f, 0.7f, 0.7f, 1}, bulb[] = {0.6f, 0.5f, 0.4f, 1};
            // Light positions are transformed by the modelview at the time glLightfv is called,
            // which already holds the z mirror. So these values are in scene coordinates, as on
            // the device. w = 0 marks a direction and w = 1 a point.
            const float sun_dir[] = {-1, 1, -1, 0}, bulb_pos[] = {0, 3, 2, 1};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glEnable(GL_LIGHT0);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
            glLightfv(GL_LIGHT0, GL_POSITION, sun_dir);
            glEnable(GL_LIGHT1);
            glLightfv(GL_LIGHT1, GL_DIFFUSE, bulb);
            glLightfv(GL_LIGHT1, GL_POSITION, bulb_pos);
            glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 0.5f);
            glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.05f);
            // Lets glColor4ub set the ambient and diffuse material, so each instance's tint
            // reaches the lit color.
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        }
        if (scene.fog) {
            const float fog_color[] = {0.25f, 0.25f, 0.31f, 1};
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, kFogStart);
            glFogf(GL_FOG_END, kFogEnd);
            glFogfv(GL_FOG_COLOR, fog_color);
        }
        glClearColor(0.25f, 0.25f, 0.31f, 1);
        ok = true;
    }
    ~GlRig() {
        if (display != EGL_NO_DISPLAY) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }
    // One complete OpenGL frame, the counterpart of DeviceRig::Frame.
    void Frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const GLsizei n = GLsizei(sc->tris.size());
        bool blending = false;
        // Opaque first; translucent ones far to near, as the device's render mode 3 does.
        std::vector<size_t> order(sc->instances.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return sc->instances[a].pos.z > sc->instances[b].pos.z; });
        for (size_t i : order) {
            const Instance& in = sc->instances[i];
            const bool translucent = (in.color >> 24) != 0xFF;
            if (translucent != blending) {
                blending = translucent;
                if (blending) {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
            }
            // Splits 0xAARRGGBB into red, green, blue and alpha bytes.
            glColor4ub(GLubyte(in.color >> 16), GLubyte(in.color >> 8), GLubyte(in.color), GLubyte(in.color >> 24));
            glPushMatrix();
            glTranslatef(in.pos.x, in.pos.y, in.pos.z);
            glDrawArrays(GL_TRIANGLES, 0, n);
            glPopMatrix();
        }
        // Depth writes are turned back on before the next glClear, because glClear leaves the
        // depth buffer untouched while the depth mask is off.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        // Waits until llvmpipe has finished drawing, so the timing covers the rendering and not
        // only the submission of commands.
        glFinish();
    }
};

// ---- the comparison ---------------------------------------------------------------------------

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Builds both rigs for the same scene and size. It draws one untimed frame with each, then each
// iteration times one device frame and one OpenGL frame back to back, and the averages become the
// counters.
void Compare(benchmark::State& state, const Scene& sc, int w, int h, bool rgb565) {
    DeviceRig dev(sc, w, h, rgb565 ? dd::PixelFormat::Rgb565 : dd::PixelFormat::Xrgb8888);
    GlRig gl(sc, w, h, rgb565);
    if (!gl.ok) {
        state.SkipWithError("no EGL/OpenGL context on llvmpipe");
        return;
    }
    dev.Frame();   // first frames size the buffers and compile llvmpipe's shaders
    gl.Frame();
    // The label shows OpenGL's renderer string, so the report shows whether llvmpipe was really
    // used.
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // When MRVX_BENCH_PICTURES is set, the device's warm-up frame is saved there, named by vertex
    // count and size, such as /render-3072-800x600.png for the spheres. A write error is ignored.
    if (const char* dir = std::getenv("MRVX_BENCH_PICTURES")) {
        std::string error;
        char name[64];
        std::snprintf(name, sizeof name, "/render-%zu-%dx%d.png", sc.tris.size(), w, h);
        dd::WritePng(*dev.surface, dir + std::string(name), error);
    }
    double device_ms = 0, gl_ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        dev.Frame();
        auto t1 = std::chrono::steady_clock::now();
        gl.Frame();
        auto t2 = std::chrono::steady_clock::now();
        device_ms += Ms(t1 - t0);
        gl_ms += Ms(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["device_ms"] = device_ms / n;
    state.counters["llvmpipe_ms"] = gl_ms / n;
    // Above 1 means the device was slower. For example, 12 ms against 8 ms gives 1.5.
    state.counters["ratio"] = gl_ms > 0 ? device_ms / gl_ms : 0;
}

void BM_RenderSpheres(benchmark::State& state) {
    // The scene is built once and kept for every argument set. The rigs are built again on each
    // call.
    static const Scene sc = SpheresScene();
    Compare(state, sc, int(state.range(0)), int(state.range(1)), state.range(2) == 16);
}
void BM_RenderGlass(benchmark::State& state) {
    static const Scene sc = GlassScene();
    Compare(state, sc, int(state.range(0)), int(state.range(1)), state.range(2) == 16);
}

void BM_RenderManyObjects(benchmark::State& state) {
    static const Scene sc = ManyObjectsScene();
    Compare(state, sc, int(state.range(0)), int(state.range(1)), state.range(2) == 16);
}

// The arguments are width, height and bits per pixel. 16 selects RGB565 on both sides. Each case
// runs for at least 2 seconds.
BENCHMARK(BM_RenderSpheres)->Args({800, 600, 32})->Args({1024, 768, 16})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RenderGlass)->Args({800, 600, 32})->Args({1024, 768, 16})->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RenderManyObjects)->Args({800, 600, 32})->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
