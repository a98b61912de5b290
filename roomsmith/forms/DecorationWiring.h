// Decoration mode's windows joined to its controller and to the main
// window: the toolbar, the room, wall and lights panels and the two library
// browsers. The program joins them once at start-up; tests join theirs the
// same way.
#pragma once

class TfrmMain;
class TfrmProperties;
class TfrmToolbarTexture;
class TfrmPropertiesTexture;
class TfrmPropertiesWall;
class TfrmPropertiesLights;
class TfrmLibraryFurnitures;
class TfrmLibraryTextures;
class TfrmImportTex;

namespace ryn::roomsmith {

class DecorationModeController;

struct DecorationWindows {
  TfrmToolbarTexture* toolbar = nullptr;
  TfrmPropertiesTexture* rooms = nullptr;
  TfrmPropertiesWall* wall = nullptr;
  TfrmPropertiesLights* lights = nullptr;
  TfrmLibraryFurnitures* furniture = nullptr;
  TfrmLibraryTextures* textures = nullptr;
  // The custom texture import behind the texture library's add button; may
  // be absent.
  TfrmImportTex* import = nullptr;
};

// Every window must be given but the import. The preferences may be absent
// (their defaults hold then); when present, their unit reaches the panels
// and they keep the windows' places. Call after the preferences are
// installed on the main window.
void ConnectDecorationWindows(TfrmMain* main, TfrmProperties* preferences, DecorationModeController& mode,
                              const DecorationWindows& windows);

// The room panel's previews, swatches, wall zoom, height and hide-walls
// button from the first selected room.
void ShowSelectedRoom(DecorationModeController& mode, TfrmPropertiesTexture& panel);

}  // namespace ryn::roomsmith
