// The seam where the 3D scene is drawn. Y3D_scene::Render hands the scene to
// the renderer installed here before it calls the scene callback, whose HUD,
// menus and consoles then draw their 2D through YGraph on top, in the same
// OpenGL context of the window (platform/sdl_window.h), which installs the
// OpenGL renderer (platform/gl_scene_renderer.h). Headless none is installed
// and the scene is only counted.
#pragma once

class Y3D_scene;

class SceneRenderer {
public:
  virtual ~SceneRenderer() = default;
  // Draws the scene from its active camera into the frame being drawn.
  virtual void DrawScene(Y3D_scene& scene) = 0;
};

// The renderer in use; null for none.
void SetSceneRenderer(SceneRenderer* renderer);
SceneRenderer* GetSceneRenderer();
