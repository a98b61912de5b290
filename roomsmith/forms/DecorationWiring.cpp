/*
 * Connects decoration mode's tools to the windows around the plan: the toolbar, the room, wall and
 * lights property panels, the furniture and texture libraries and the import dialog. Each Connect
 * function fills a panel's callback model with lambdas that read and change the mode's model
 * through the controller. It also sets the tools' hooks, so that a new selection refreshes the
 * matching panel. The lambdas hold the controller and tools by reference and the windows by
 * pointer, so all of them must outlive the wiring. Handlers that were already set on main and the
 * preferences are wrapped, so they still run.
 */
#include "forms/DecorationWiring.h"

#include <memory>
#include <string>

#include "forms/DecorationController.h"
#include "forms/DecorationTools.h"
#include "forms/ToolWindowPlace.h"
#include "forms/frmImportTex.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmMain.h"
#include "forms/frmProperties.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmPropertiesWinDoor.h"
#include "forms/frmToolbarTexture.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

// Component for component: r, g, b become x, y, z and back.
Vec3 ToVec3(const TexTint& t) { return {t.r, t.g, t.b}; }
TexTint ToTint(const Vec3& v) { return {v.x, v.y, v.z}; }
// Goes through Vec3ToColor, whose integer result is cast to a TColor.
TColor ToColor(const TexTint& t) {
  Vec3 v = ToVec3(t);
  return static_cast<TColor>(Vec3ToColor(v));
}

// The first selected room wins; -1 when nothing is selected, and a null room set also gives -1
// through the loop condition.
int SelectedRoomIndex(const uTextureMode& model) {
  const uSetRoom2D* rooms = model.GetRooms();
  for (int r = 0; rooms && r < rooms->GetCount(); ++r)
    if (rooms->GetRoom(r)->IsSelected()) return r;
  return -1;
}

// Null when no room is selected.
uRoom2D* SelectedRoom(const uTextureMode& model) {
  const int r = SelectedRoomIndex(model);
  return r >= 0 ? model.GetRooms()->GetRoom(r) : nullptr;
}

// The perimeter the last hit test found; null when none.
uPerimeter2D* HitPerimeter(const uTextureMode& model) {
  const uSetPerimeter2D* set = model.GetPerimeters();
  if (!set) return nullptr;
  // Any index outside the set, such as -1 after a hit test that found nothing, gives null.
  const int hit = set->GetHitIndex();
  return hit >= 0 && hit < set->GetCount() ? set->GetItem(hit) : nullptr;
}

// A preview: the texture's thumbnail at the image's size, or an empty
// picture for no texture.
void ShowPreview(DecorationModeController& mode, TImage* image, const std::string& path) {
  // When Thumbnail gives nothing, or there is no path, an empty bitmap is assigned, so the image
  // is cleared rather than keeping the previous texture.
  std::unique_ptr<TBitmap> thumb;
  if (!path.empty()) thumb = mode.Thumbnail(path, image->Width(), image->Height());
  if (!thumb) thumb = std::make_unique<TBitmap>();
  image->Picture()->Assign(thumb.get());
}

// Unit index 0 when there are no preferences.
int UnitOf(const TfrmProperties* preferences) { return preferences ? preferences->UnitIndex : 0; }

void ShowHitPerimeter(DecorationModeController& mode, TfrmPropertiesWall& panel, const TfrmProperties* preferences) {
  // The unit is set before the panel shows the selection.
  panel.UnitIndex = UnitOf(preferences);
  panel.ShowSelection();
  const uPerimeter2D* p = HitPerimeter(mode.Model());
  ShowPreview(mode, panel.TexturePreview, p ? p->GetTexturePath() : std::string());
}

void ConnectRoomPanel(DecorationModeController& mode, TfrmMain* main, const TfrmProperties* preferences,
                      TfrmPropertiesTexture* panel, TfrmLibraryTextures* library) {
  DecorationTools& tools = mode.Tools();
  panel->Library = library;
  panel->ColorDialog = main->ColorDialog;
  panel->UnitIndex = UnitOf(preferences);
  panel->OnHideRequest = [&mode] { mode.HidePropertyPanel(); };
  RoomPanelModel& m = panel->Model;
  // A null room set counts as no rooms.
  m.HasRooms = [&mode] { return mode.Model().GetRooms() && mode.Model().GetRooms()->GetCount() > 0; };
  m.SelectedRoom = [&mode] { return SelectedRoomIndex(mode.Model()); };
  m.SelectedWallHeightCm = [&mode] { return mode.Model().GetRooms()->GetSelectedWallHeight(); };
  m.SetSelectedWallHeightCm = [&mode](float cm) {
    if (uSetRoom2D* rooms = mode.Model().GetRooms()) rooms->SetSelectedWallHeight(cm);
  };
  m.SelectedHidesWalls = [&mode] {
    const uRoom2D* r = SelectedRoom(mode.Model());
    return r && r->GetHideWalls();
  };
  m.SetHideWallsSelected = [&mode](bool hide) {
    if (uSetRoom2D* rooms = mode.Model().GetRooms()) rooms->SetHideWallsSelected(hide);
  };
  m.WallsChanged = [&mode] { mode.RebuildWalls(); };
  m.MoveFloorTextures = [&tools](float a, float b) { tools.MoveFloorTextures(a, b); };
  m.ScaleFloorTextures = [&tools](float factor) { tools.ScaleFloorTextures(factor); };
  m.SetWallTextureScale = [&tools](float scale) { tools.SetWallTextureScale(scale); };
  // which is 0 for the floor and 1 for the walls; any other value means the outer wall of the
  // selected room's first outline. With no room or no outline the tint is (1, 1, 1).
  m.Tint = [&mode](int which) {
    const uRoom2D* r = SelectedRoom(mode.Model());
    if (!r) return Vec3{1, 1, 1};
    if (which == 0) return ToVec3(r->GetFloorTint());
    if (which == 1) return ToVec3(r->GetWallTint());
    const uPerimeter2D* outline = mode.Model().FirstOutlineOf(*r);
    return outline ? ToVec3(outline->GetColor()) : Vec3{1, 1, 1};
  };
  // Values 0 and 1 tint every selected room and 2 tints the outlines of the selected rooms; any
  // other value changes nothing but still redraws.
  m.SetTint = [&mode](int which, const Vec3& tint) {
    uTextureMode& model = mode.Model();
    if (which == 0 && model.GetRooms()) model.GetRooms()->SetFloorTintSelected(ToTint(tint));
    if (which == 1 && model.GetRooms()) model.GetRooms()->SetWallTintSelected(ToTint(tint));
    if (which == 2) model.SetOutlineTintOfSelectedRooms(ToTint(tint));
    mode.Redraw();
  };
  // Any which other than 0 or 1 sets the outer texture. The panel then reads the selection again,
  // so its previews show the new texture.
  m.SetTexture = [&mode, &tools, panel](int which, const std::string& path) {
    if (which == 0)
      tools.SetFloorTexturePath(path);
    else if (which == 1)
      tools.SetWallTexturePath(path);
    else
      tools.SetOuterTexturePath(path);
    ShowSelectedRoom(mode, *panel);
    mode.Redraw();
  };
  // The unit is refreshed first, in case the preferences changed it since the panel was last
  // shown.
  tools.OnRoomSelected = [&mode, panel, preferences] {
    panel->UnitIndex = UnitOf(preferences);
    ShowSelectedRoom(mode, *panel);
  };
  mode.SetPropertyPanel(kSelectRooms, PanelOf(panel));
}

void ConnectWallPanel(DecorationModeController& mode, TfrmMain* main, const TfrmProperties* preferences,
                      TfrmPropertiesWall* panel, TfrmLibraryTextures* library) {
  DecorationTools& tools = mode.Tools();
  panel->Library = library;
  panel->ColorDialog = main->ColorDialog;
  panel->UnitIndex = UnitOf(preferences);
  panel->OnHideRequest = [&mode] { mode.HidePropertyPanel(); };
  WallPanelModel& m = panel->Model;
  m.HitHeightCm = [&mode] {
    const uPerimeter2D* p = HitPerimeter(mode.Model());
    return p ? p->GetHeight() : 0.0f;
  };
  // The height goes to every selected perimeter, while HitHeightCm reads only the hit one.
  m.SetSelectedHeightsCm = [&mode](float cm) {
    uSetPerimeter2D* set = mode.Model().GetPerimeters();
    for (int i = 0; set && i < set->GetCount(); ++i)
      if (set->GetItem(i)->IsSelected()) set->GetItem(i)->SetHeight(cm);
  };
  m.HitTint = [&mode] {
    const uPerimeter2D* p = HitPerimeter(mode.Model());
    return p ? ToVec3(p->GetColor()) : Vec3{1, 1, 1};
  };
  // Unlike the height, the tint goes only to the hit perimeter.
  m.SetHitTint = [&mode](const Vec3& tint) {
    if (uPerimeter2D* p = HitPerimeter(mode.Model())) p->SetColor(ToTint(tint));
    mode.Redraw();
  };
  // The outer texture is set through the tools, then the wall panel's preview is refreshed before
  // the redraw.
  panel->OnOuterTexture = [&mode, &tools, panel, preferences](const std::string& path) {
    tools.SetOuterTexturePath(path);
    ShowHitPerimeter(mode, *panel, preferences);
    mode.Redraw();
  };
  tools.OnPerimeterSelected = [&mode, panel, preferences] { ShowHitPerimeter(mode, *panel, preferences); };
  mode.SetPropertyPanel(kSelectPerimeters, PanelOf(panel));
}

void ConnectLightsPanel(DecorationModeController& mode, TfrmPropertiesLights* panel) {
  DecorationTools& tools = mode.Tools();
  panel->Repaint = [&mode] { mode.Redraw(); };
  // The new lamp's own radii and strengths, not what the sliders last showed.
  panel->AddLamp = [&tools, panel] {
    tools.NewLampGroup();
    // Shows the selection after the group is added, so the panel shows the new group.
    panel->ShowSelection();
  };
  panel->OnHideRequest = [&mode] { mode.HidePropertyPanel(); };
  tools.OnLampsSelected = [panel] { panel->ShowSelection(); };
  mode.SetPropertyPanel(kSelectLights, PanelOf(panel));
}

void ConnectLibraries(DecorationModeController& mode, TfrmMain* main, const DecorationWindows& w) {
  DecorationTools& tools = mode.Tools();
  TfrmLibraryFurnitures* furniture = w.furniture;
  TfrmLibraryTextures* textures = w.textures;
  TfrmToolbarTexture* toolbar = w.toolbar;

  furniture->OnPick = [&tools](const std::string& folder) { tools.AddLibraryFurniture(folder); };
  // Hiding the furniture library also hides its property panel and returns the toolbar to the
  // select tool.
  furniture->OnHidden = [&mode, toolbar] {
    mode.HidePropertyPanel();
    toolbar->SelectTool(toolbar->BtnSelect);
  };
  tools.OnFurnitureMoved = [furniture] { furniture->ClearSelection(); };
  // The furniture library is registered as the furniture selection's panel; collapsing and
  // uncollapsing call its own button handlers.
  PropertyPanel shelf;
  shelf.form = furniture;
  shelf.collapsed = [furniture] { return furniture->IsCollapsed(); };
  shelf.collapse = [furniture] { furniture->ImageButtonCollapseClick(furniture); };
  shelf.uncollapse = [furniture] { furniture->ImageButtonUncollapseClick(furniture); };
  mode.SetPropertyPanel(kSelectFurniture, std::move(shelf));

  // Hidden by its own button, the library gives the panel that opened it back.
  textures->OnHidden = [&mode] { mode.ShowPropertyPanel(); };
  mode.SetTextureLibrary(textures);
  // Visibility is asked each time, not cached.
  tools.TextureLibraryShown = [textures] { return textures->Visible(); };
  // The stair and opening panels open the library on their own folders.
  mode.StairPanel()->OpenTextureLibrary = [&mode, textures](const String& folder, int left, int top) {
    // Import stays enabled for stair textures but is disabled for opening styles. Each opening
    // replaces the grid's OnSelect, so a pick goes to whichever panel opened the library last.
    textures->SetImportDisabled(false);
    textures->ShowFolder(folder, top, left);
    if (textures->Grid())
      textures->Grid()->OnSelect = [&mode](const std::string& path) { mode.SetStairTexturePath(path); };
  };
  TfrmPropertiesWinDoor* openings = mode.WinDoorPanel();
  openings->OpenStyleLibrary = [openings, textures](const String& folder, int left, int top) {
    textures->SetImportDisabled(true);
    textures->ShowFolder(folder, top, left);
    if (textures->Grid())
      textures->Grid()->OnSelect = [openings](const std::string& path) { openings->StylePicked(path); };
  };
  // The import dialog is wired only when one is given.
  if (TfrmImportTex* import = w.import) {
    textures->OpenImport = [import](const std::string& folder) {
      import->SourcePath = folder;
      import->ShowModal();
    };
    import->HideLibrary = [textures] { textures->Hide(); };
    import->ShowLibrary = [textures] { textures->Show(); };
    import->LibraryChanged = [textures] { textures->ReloadAfterImport(); };
  }
  // The furniture library is initialized first, then the texture library.
  main->InitializeLibraries = [furniture, textures] {
    furniture->Initialize();
    textures->Initialize();
  };
}

// The preferences keep where the toolbar and the room panel stand and how
// large the libraries are.
void KeepPlaces(TfrmMain* main, TfrmProperties* preferences, const DecorationWindows& w) {
  // The previous loader runs first, then the kept places are applied over what it loaded.
  auto load = main->LoadSettings;
  main->LoadSettings = [load, preferences, w] {
    if (load) load();
    const ToolWindowPlaces& p = preferences->Places;
    // The default places, or ones kept from a larger screen, may lie partly
    // off this one: the windows come back whole, the libraries no larger
    // than the screen.
    PutBackToolWindow(*w.toolbar, Bounds(p.decorationToolbarX, p.decorationToolbarY, w.toolbar->Width(),
                                         w.toolbar->Height()));
    PutBackToolWindow(*w.rooms, Bounds(p.propertiesX, p.propertiesY, w.rooms->Width(), w.rooms->Height()));
    // The libraries keep their current position and take only their size from the preferences.
    PutBackToolWindow(*w.furniture,
                      Bounds(w.furniture->Left(), w.furniture->Top(), p.furnituresWidth, p.furnituresHeight), true);
    PutBackToolWindow(*w.textures,
                      Bounds(w.textures->Left(), w.textures->Top(), p.texturesWidth, p.texturesHeight), true);
  };
  // The places are written before the previous saver runs, so that saver sees the updated values.
  auto save = main->SaveSettings;
  main->SaveSettings = [save, preferences, w] {
    ToolWindowPlaces& p = preferences->Places;
    p.decorationToolbarX = w.toolbar->Left();
    p.decorationToolbarY = w.toolbar->Top();
    p.propertiesX = w.rooms->Left();
    p.propertiesY = w.rooms->Top();
    // A collapsed library's size is not saved, so the collapsed size never replaces the expanded
    // one.
    if (!w.furniture->IsCollapsed()) {
      p.furnituresWidth = w.furniture->Width();
      p.furnituresHeight = w.furniture->Height();
    }
    p.texturesWidth = w.textures->Width();
    p.texturesHeight = w.textures->Height();
    if (save) save();
  };
}

}  // namespace

// With no selected room, all three previews are empty and the default tint is shown. Without an
// outline, the outer preview and colour are disabled.
void ShowSelectedRoom(DecorationModeController& mode, TfrmPropertiesTexture& panel) {
  const uTextureMode& model = mode.Model();
  const uRoom2D* room = SelectedRoom(model);
  const uPerimeter2D* outline = room ? model.FirstOutlineOf(*room) : nullptr;
  ShowPreview(mode, panel.TexturePreview, room ? room->GetFloorTexturePath() : std::string());
  ShowPreview(mode, panel.TexturePreview2, room ? room->GetWallTexturePath() : std::string());
  ShowPreview(mode, panel.TexturePreview3, outline ? outline->GetTexturePath() : std::string());
  const TexTint white;
  panel.PanelFloorColor->SetColor(ToColor(room ? room->GetFloorTint() : white));
  panel.PanelWallColor->SetColor(ToColor(room ? room->GetWallTint() : white));
  // A room without an outline has no outer wall to dress.
  panel.PanelPerimColor->SetColor(ToColor(outline ? outline->GetColor() : white));
  panel.PanelPerimColor->SetEnabled(outline != nullptr);
  panel.TexturePreview3->SetEnabled(outline != nullptr);
  // The wall zoom label changes only when a room is selected; otherwise it keeps its last text.
  if (room) panel.SetWallZoomLabel(room->GetWallTextureScale());
  panel.UpdateHideWallsButton();
  panel.ShowRoomWallHeight();
}

void ConnectDecorationWindows(TfrmMain* main, TfrmProperties* preferences, DecorationModeController& mode,
                              const DecorationWindows& w) {
  DecorationTools& tools = mode.Tools();
  // The toolbar is connected first, then the toolbar fields and the panels that depend on the
  // tools' hooks.
  tools.ConnectToolbar(*w.toolbar);
  w.toolbar->FurnitureLibrary = w.furniture;
  // Hiding the toolbar puts main's unhide button into its selected state.
  w.toolbar->OnToolbarHidden = [main] { main->ImageButtonToolbarUnhide->SetState(BSSelected); };
  mode.SetToolbar(w.toolbar);
  ConnectRoomPanel(mode, main, preferences, w.rooms, w.textures);
  ConnectWallPanel(mode, main, preferences, w.wall, w.textures);
  ConnectLightsPanel(mode, w.lights);
  ConnectLibraries(mode, main, w);
  // Without preferences, unit tracking and place keeping are skipped, and the panels stay at unit
  // 0.
  if (!preferences) return;
  // The panels show lengths in the preferences' unit as it changes.
  auto unitChanged = preferences->OnUnitChanged;
  // The previous unit handler runs first, then both panels take the new unit and redisplay their
  // heights.
  preferences->OnUnitChanged = [unitChanged, preferences, w] {
    if (unitChanged) unitChanged();
    w.rooms->UnitIndex = preferences->UnitIndex;
    w.rooms->ShowRoomWallHeight();
    w.wall->UnitIndex = preferences->UnitIndex;
    w.wall->ShowHeight();
  };
  KeepPlaces(main, preferences, w);
}

}  // namespace ryn::roomsmith
