/*
 * Turns the authored layout into live scene objects. Build goes canvas by canvas, parents before
 * children, letting Builder create each piece from the layout entry of its name, then adds the
 * game components and connects them by pointer and by click subscription. Panels that animate pair
 * an Animator, whose controller is made here, with an AnimatedAppearance whose poses use the same
 * state names, so the two lists must change together. Some connections wait until both ends exist,
 * which is why a few HUD objects are wired further down, beside the pause and finish panels.
 * Progress cells come from a template that the constructor sets up.
 */
#include "content/InterfaceTemplates.h"

#include <array>
#include <string>
#include <vector>

#include "engine/Animation/Animator.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/Scene.h"
#include "engine/Render/Material.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"
#include "game/General/ConfettiController.h"
#include "game/General/LevelConditionController.h"
#include "game/UI/AnimatedAppearance.h"
#include "game/UI/CustomButton.h"
#include "game/UI/FinishPanel/FinishPanel.h"
#include "game/UI/FinishPanel/RaysRotator.h"
#include "game/UI/JoystickHandler.h"
#include "game/UI/LevelCounter.h"
#include "game/UI/PauseButton.h"
#include "game/UI/PausePanel.h"
#include "game/UI/ProgressBar.h"
#include "game/UI/ProgressCell.h"
#include "game/UI/SafeArea.h"
#include "game/UI/Start/PointerMoving.h"
#include "game/UI/Start/StartMenu.h"
#include "game/UI/WorldLabelGuard.h"

namespace Content {

namespace {

using Element = InterfaceLayout::Element;
using Engine::GameObject;
using Engine::Scene;
using Engine::Transform;

// Canvases in draw order: each is drawn over the ones before it.
enum SortOrder { kHud = 0, kJoystick = 1, kStart = 2, kPause = 3, kFinish = 4 };

// Holds references only, so the scene and the layout must outlive it. Its methods are const
// because they change the scene, not the builder; the static ones need no builder and also serve
// the progress cell template.
class Builder {
 public:
  Builder(Scene& scene, const InterfaceLayout& layout) : _scene(scene), _layout(layout) {}

  // The canvas is created without a parent, so the sort order is what places it among the other
  // canvases.
  GameObject& Canvas(const char* name, int order) const {
    GameObject& go = _scene.CreateObject(name);
    auto& canvas = go.AddComponent<Engine::Canvas>();
    canvas.SetSortOrder(order);
    canvas.SetScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
    canvas.SetReferenceResolution(_layout.ReferenceResolution);
    canvas.SetMatchWidthOrHeight(_layout.MatchWidthOrHeight);
    return go;
  }

  // An element laid out from the authored entry of the same name.
  GameObject& Node(const std::string& name, Transform& parent) const {
    GameObject& go = _scene.CreateObject(name);
    go.GetTransform().SetParent(&parent, false);
    // The object and its layout entry share one name. A name newly used here must also be among
    // InterfaceLayout::RequiredElements, or a file without it would load and the lookup would have
    // nothing to find.
    Place(go.AddComponent<Engine::RectTransform>(), _layout.At(name));
    return go;
  }

  // A node that only groups others and fills its parent.
  GameObject& Group(const std::string& name, Transform& parent) const {
    // The name is not looked up in the layout, so a group needs no authored entry. Anchors on the
    // parent's corners with a zero size delta make the two rectangles equal.
    GameObject& go = _scene.CreateObject(name);
    go.GetTransform().SetParent(&parent, false);
    auto& rect = go.AddComponent<Engine::RectTransform>();
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect.SetSizeDelta({0.0f, 0.0f});
    rect.SetAnchoredPosition({0.0f, 0.0f});
    return go;
  }

  // Pictures ignore the pointer unless asked, so a decorative one does not catch a touch meant for
  // what lies beneath it.
  Engine::Image& Image(const std::string& name, Transform& parent,
                       bool takesPointer = false) const {
    GameObject& go = Node(name, parent);
    return Dress(go.AddComponent<Engine::Image>(), _layout.At(name), takesPointer);
  }

  // A label never takes the pointer, so a press on a button's text still reaches the face under
  // it.
  Engine::Text& Label(const std::string& name, Transform& parent) const {
    GameObject& go = Node(name, parent);
    return Dress(go.AddComponent<Engine::Text>(), _layout.At(name));
  }

  // For a stretched element Size is ignored but Position still shifts it. Otherwise both anchors
  // are the same point, so the size delta is the whole size: a Size of 100 by 100 gives a
  // rectangle of just that.
  static void Place(Engine::RectTransform& rect, const Element& e) {
    if (e.Stretch) {
      rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
      rect.SetSizeDelta({0.0f, 0.0f});
    } else {
      rect.SetAnchors(e.Anchor, e.Anchor);
      rect.SetSizeDelta(e.Size);
    }
    rect.SetAnchoredPosition(e.Position);
  }

  static Engine::Image& Dress(Engine::Image& image, const Element& e, bool takesPointer) {
    image.SetColor(e.Color);
    image.SetCornerRadius(e.CornerRadius);
    // An element without a picture keeps its plain colour and rounded corners; no sprite is set
    // for it.
    if (!e.Sprite.empty()) image.SetSprite(Engine::Sprite(e.Sprite, e.Size));
    image.SetRaycastTarget(takesPointer);
    return image;
  }

  // Uses just the text fields of the entry; a Sprite or CornerRadius authored for a label has no
  // effect.
  static Engine::Text& Dress(Engine::Text& text, const Element& e) {
    text.SetText(e.Text);
    text.SetColor(e.Color);
    text.SetFontSize(e.FontSize);
    text.SetOutline(e.OutlineColor, e.OutlineWidth);
    text.SetRaycastTarget(false);
    return text;
  }

  // A press-down button: a darker base under the face, so the face visibly sinks onto it.
  UI::CustomButton& Button(const std::string& name, const std::string& label,
                           Transform& parent) const {
    // The base is a sibling created ahead of the face, not its child; as a child it would move
    // along when the face sinks.
    const Element& e = _layout.At(name);
    GameObject& base = _scene.CreateObject(name + "Base");
    base.GetTransform().SetParent(&parent, false);
    Element baseLook = e;
    // Works on a copy, so the authored entry stays as it is. With the face at y = 0 and a depth of
    // 12, the base lies at y = -12, exactly where the pressed face comes to rest.
    baseLook.Position.y -= _layout.PressingDepth;
    baseLook.Color = Darker(e.Color);
    Place(base.AddComponent<Engine::RectTransform>(), baseLook);
    Dress(base.AddComponent<Engine::Image>(), baseLook, false);

    // The face alone takes the pointer and carries the CustomButton; the returned button's object
    // is therefore the face, and its children are what the player sees on it.
    Engine::Image& face = Image(name, parent, true);
    auto& button = face.GetGameObject().AddComponent<UI::CustomButton>();
    button.SetPressingDepth(_layout.PressingDepth);
    // The label hangs under the face so that it sinks with it. An empty name means no text, as for
    // the pause button, which gets its bars instead.
    if (!label.empty()) Label(label, face.GetTransform());
    return button;
  }

  // Scales the colour channels and keeps the alpha: a channel of 0.5 becomes 0.36, while a
  // half-transparent face gets an equally transparent base.
  static Engine::Rgba Darker(Engine::Rgba c) {
    return {c.R * 0.72f, c.G * 0.72f, c.B * 0.72f, c.A};
  }

 private:
  Scene& _scene;
  const InterfaceLayout& _layout;
};

// Show and Hide: Hidden -> Showing -> Shown -> Hiding -> Hidden, each way interruptible.
std::shared_ptr<Engine::AnimatorController> ShowHideController(const InterfaceLayout& layout) {
  // Makes a new controller on each call, so the pause button and the pause panel do not share one.
  auto c = std::make_shared<Engine::AnimatorController>();
  const int show = c->AddTrigger("Show");
  const int hide = c->AddTrigger("Hide");
  // Hidden and Shown are resting states: their clips loop and no exit time leads out of them, so
  // they last until a trigger comes. Showing and Hiding play once, for the authored seconds.
  const int hidden = c->AddState(0, "Hidden", {"Hidden", 1.0f, true, {}});
  const int showing = c->AddState(0, "Showing", {"Showing", layout.ShowSeconds, false, {}});
  const int shown = c->AddState(0, "Shown", {"Shown", 1.0f, true, {}});
  const int hiding = c->AddState(0, "Hiding", {"Hiding", layout.HideSeconds, false, {}});
  // The exit times of 1 mean the whole clip has played, 0.3 s of Showing by default. A Hide during
  // Showing or a Show during Hiding turns round at once, without passing through the resting
  // state. Hidden has no transition for Hide, nor Shown for Show.
  c->AddTransition(0, hidden, showing).If(show);
  c->AddTransition(0, showing, hiding).If(hide);
  c->AddTransition(0, showing, shown).ExitTime(1.0f);
  c->AddTransition(0, shown, hiding).If(hide);
  c->AddTransition(0, hiding, showing).If(show);
  c->AddTransition(0, hiding, hidden).ExitTime(1.0f);
  return c;
}

// The two numbers are the appearance at the start and at the end of the state, 0 being hidden and
// 1 fully shown. Each state ends at the value where the one after it begins, so a full run has no
// jump.
std::vector<UI::AnimatedAppearance::StatePose> ShowHidePoses() {
  return {{"Hidden", 0.0f, 0.0f},
          {"Showing", 0.0f, 1.0f},
          {"Shown", 1.0f, 1.0f},
          {"Hiding", 1.0f, 0.0f}};
}

// The finish panel waits while the race's end plays in view, appears once and raises OnShowed
// as it ends.
std::shared_ptr<Engine::AnimatorController> AppearController(const InterfaceLayout& layout) {
  auto c = std::make_shared<Engine::AnimatorController>();
  // The event sits at 1.0 of the clip's length, not at one second: with the default 0.6 s an event
  // at one second would lie beyond the end. The clip does not loop and no transition leaves the
  // state, so it runs once.
  const int appear = c->AddState(
      0, "Appear", {"Appear", layout.FinishAppearSeconds, false, {{"OnShowed", 1.0f, true}}});
  // Without a delay there is no waiting state at all and the controller holds Appear alone.
  if (layout.FinishDelaySeconds > 0.0f) {
    const int wait =
        c->AddState(0, "Celebrate", {"Celebrate", layout.FinishDelaySeconds, false, {}});
    c->AddTransition(0, wait, appear).ExitTime(1.0f);
    // The waiting state was added second, so it has to be named as the starting one; otherwise the
    // delay could be passed over.
    c->SetDefaultState(0, wait);
  }
  return c;
}

// Makes the emitters as children of the finish and hands the controller plain pointers to them;
// the components themselves live in the scene.
void BuildConfetti(Scene& scene, Transform& finish, General::ConfettiController& confetti) {
  // Three colours from three points along the finish line, so each burst reads on its own.
  const Engine::Rgba colors[] = {
      {1.0f, 0.78f, 0.16f, 1.0f}, {1.0f, 0.36f, 0.62f, 1.0f}, {0.25f, 0.8f, 1.0f, 1.0f}};
  const Engine::Vec3 points[] = {{-4.0f, 0.5f, 6.0f}, {0.0f, 0.5f, 7.0f}, {4.0f, 0.5f, 6.0f}};
  // One material serves all three effects; the colours differ through each effect's StartColor.
  auto material = std::make_shared<Engine::Material>("Confetti", Engine::ShaderKind::Transparent);
  std::vector<Engine::ParticleSystem*> effects;
  // The bound must match the lengths of both arrays above, which are read by the same index.
  for (size_t i = 0; i < 3; ++i) {
    GameObject& go = scene.CreateObject("Confetti " + std::to_string(i), &finish);
    go.GetTransform().SetLocalPosition(points[i]);
    auto& effect = go.AddComponent<Engine::ParticleSystem>();
    Engine::ParticleSystem::Settings s;
    s.Duration = 0.5f;
    s.StartLifetime = {1.4f, 2.2f};
    s.StartSpeed = {7.0f, 11.0f};
    s.StartSize = {0.18f, 0.32f};
    s.StartColor = colors[i];
    s.GravityModifier = 0.45f;
    s.Drag = 0.9f;
    // With no steady emission, the particles all come from the burst of 60 at time zero. The cap
    // of 240 leaves room for four such bursts alive at once.
    s.EmissionRate = 0.0f;
    s.Bursts = {{0.0f, 60}};
    s.shape.Kind = Engine::ParticleShape::Cone;
    s.shape.Angle = 35.0f;
    s.shape.Radius = 0.3f;
    // Simulated in world space, so pieces already in the air do not follow the emitter.
    s.Space = Engine::ParticleSpace::World;
    s.MaxParticles = 240;
    effect.SetSettings(s);
    effect.SetMaterial(material);
    effects.push_back(&effect);
  }
  confetti.SetConfetti(std::move(effects));
}

}  // namespace

// The factory captures this and reads _layout whenever a cell is made, so this object must stay at
// its address for as long as the template is used; the deleted copy operations help to keep that
// so. The cell gets no parent here, which is left to whoever creates it.
InterfaceTemplates::InterfaceTemplates(InterfaceLayout layout) : _layout(std::move(layout)) {
  _cell = std::make_unique<Engine::TemplateOf<UI::ProgressCell>>(
      "ProgressCell", [this](Scene& scene) -> UI::ProgressCell& {
        GameObject& go = scene.CreateObject("ProgressCell");
        Builder::Place(go.AddComponent<Engine::RectTransform>(), _layout.At("progressCell"));
        Builder::Dress(go.AddComponent<Engine::Image>(), _layout.At("progressCell"), false);
        auto& cell = go.AddComponent<UI::ProgressCell>();
        // The active picture takes the size of the ordinary cell, so switching a cell on does not
        // change its dimensions.
        cell.SetActiveSprite(
            Engine::Sprite(_layout.CellActiveSprite, _layout.At("progressCell").Size));
        cell.SetActiveColor(_layout.CellActiveColor);
        return cell;
      });
}

InterfaceTemplates::~InterfaceTemplates() = default;

// Passes on both the gain and the loss of focus and leaves the decision to the panel. A scene
// without a pause panel ignores the change.
void InterfaceTemplates::OnFocusChanged(Scene& scene, bool hasFocus) {
  if (UI::PausePanel* panel = scene.FindComponent<UI::PausePanel>())
    panel->OnApplicationFocus(hasFocus);
}

std::string InterfaceTemplates::WindowTitle(const Scene& scene) {
  const UI::LevelCounter* counter = scene.FindComponent<UI::LevelCounter>();
  // Covers a scene that has no counter as well as one whose level is not set yet, so the title
  // never reads "LEVEL 0".
  if (!counter || counter->Level() < 1) return "Shard Sprint";
  return "Shard Sprint - LEVEL " + std::to_string(counter->Level());
}

// The returned pointers do not own anything; they point at components held by the scene. Members
// of refs may be null: event bindings to a missing level are skipped, while the setters are handed
// the null as it is.
InterfaceTemplates::Objects InterfaceTemplates::Build(Scene& scene, const Refs& refs) const {
  const Builder b(scene, _layout);
  Objects o;

  // HUD: the level, the progress and the pause button, inside the safe area.
  GameObject& hud = b.Canvas("HudCanvas", kHud);
  GameObject& safe = b.Node("safeArea", hud.GetTransform());
  safe.AddComponent<UI::SafeArea>();
  Engine::Image& pill = b.Image("levelPill", safe.GetTransform());
  Engine::Text& levelText = b.Label("levelLabel", pill.GetTransform());
  // The counter sits on the pill but writes to the label inside it. Its further texts are set once
  // the pause and finish panels have theirs.
  o.LevelCounter = &pill.GetGameObject().AddComponent<UI::LevelCounter>();
  o.LevelCounter->SetLevelText(&levelText);

  GameObject& bar = b.Node("progressBar", safe.GetTransform());
  bar.AddComponent<Engine::ClipPlayer>(
      Engine::AnimationClip{"ProgressShow", _layout.ProgressShowSeconds, false, {}}, false);
  auto& barLook = bar.AddComponent<UI::AnimatedAppearance>();
  // Here the bar's own transform is the animated content, unlike the pause button and the panels,
  // which animate a child group.
  barLook.SetContent(&bar.GetTransform());
  o.ProgressBar = &bar.AddComponent<UI::ProgressBar>();
  o.ProgressBar->SetLevel(refs.Level);
  o.ProgressBar->SetMazeCreator(refs.MazeCreator);
  // The template stays owned by this object, so the interface must not go on making cells after it
  // is gone.
  o.ProgressBar->SetCellPrefab(_cell.get());

  GameObject& pauseButton = b.Node("pauseButton", safe.GetTransform());
  pauseButton.AddComponent<Engine::Animator>(ShowHideController(_layout));
  auto& pauseLook = pauseButton.AddComponent<UI::AnimatedAppearance>();
  // The animated part is a child, apart from the object that carries the Animator and the
  // PauseButton.
  GameObject& pauseContent = b.Group("PauseButtonContent", pauseButton.GetTransform());
  pauseLook.SetContent(&pauseContent.GetTransform());
  pauseLook.SetStatePoses(ShowHidePoses());
  o.PauseButton = &pauseButton.AddComponent<UI::PauseButton>();
  o.PauseButton->SetAnimator(pauseButton.GetComponent<Engine::Animator>());
  o.PauseButton->SetLevel(refs.Level);
  // Kept by reference because its click goes to the pause panel, which does not exist until
  // further down.
  UI::CustomButton& pauseClick = b.Button("pauseFace", "", pauseContent.GetTransform());
  // Labels over the race keep off what the HUD shows (the pause face hides with its button).
  auto& guard = hud.AddComponent<UI::WorldLabelGuard>();
  guard.SetKeepClear({&pill.GetRectTransform(), bar.GetComponent<Engine::RectTransform>(),
                      pauseClick.GetComponent<Engine::RectTransform>()});
  // One authored entry gives both bars, mirrored about the middle of the face: an entry at x = 14
  // yields bars at -14 and 14, with y unchanged.
  for (float side : {-1.0f, 1.0f}) {
    Engine::Image& barImage = b.Image("pauseBar", pauseClick.GetTransform());
    auto& rect = barImage.GetRectTransform();
    rect.SetAnchoredPosition(rect.AnchoredPosition() * Engine::Vec2(side, 1.0f));
  }

  // The joystick: a ring where the finger went down, a knob under the finger.
  GameObject& stickCanvas = b.Canvas("JoystickCanvas", kJoystick);
  GameObject& stickRoot = b.Group("Joystick", stickCanvas.GetTransform());
  Engine::Image& ring = b.Image("joystickRing", stickRoot.GetTransform());
  // The knob is a child of the ring, so its position counts from the ring and it moves along when
  // the ring is placed under the finger.
  Engine::Image& knob = b.Image("joystickKnob", ring.GetTransform());
  // The handler sits on the canvas object, outside the group it is given, so it is not part of
  // what gets shown and hidden.
  o.Joystick = &stickCanvas.AddComponent<UI::JoystickHandler>();
  o.Joystick->SetJoystick(&stickRoot);
  o.Joystick->SetJoystickOuter(&ring);
  o.Joystick->SetJoystickInner(&knob);

  // Start screen: the whole screen waits for the first touch.
  GameObject& startCanvas = b.Canvas("StartCanvas", kStart);
  // The one picture on this canvas that takes the pointer. The shade, the texts and the hint over
  // it do not, so a touch on any of them counts as a touch on the screen.
  Engine::Image& start = b.Image("startScreen", startCanvas.GetTransform(), true);
  o.StartMenu = &start.GetGameObject().AddComponent<UI::Start::StartMenu>();
  b.Image("startShade", start.GetTransform());
  b.Label("title", start.GetTransform());
  b.Label("subtitle", start.GetTransform());
  GameObject& hintArea = b.Node("hintArea", start.GetTransform());
  std::vector<Transform*> hintPoints;
  // The points and the hint picture share hintArea as parent, so the path and the finger are
  // measured from the same place. An empty path simply leaves the list empty.
  for (size_t i = 0; i < _layout.HintPath.size(); ++i) {
    GameObject& p = scene.CreateObject("HintPoint " + std::to_string(i), &hintArea.GetTransform());
    p.GetTransform().SetLocalPosition({_layout.HintPath[i].x, _layout.HintPath[i].y, 0.0f});
    hintPoints.push_back(&p.GetTransform());
  }
  Engine::Image& hint = b.Image("hint", hintArea.GetTransform());
  b.Image("hintRing", hint.GetTransform());
  auto& moving = hint.GetGameObject().AddComponent<UI::Start::PointerMoving>();
  moving.SetMovingTime(_layout.HintMovingTime);
  moving.SetPoints(std::move(hintPoints));
  b.Label("tapText", start.GetTransform());
  // Without a level there is nothing to begin, so the event gets no subscriber here.
  if (refs.Level)
    o.StartMenu->Clicked.Subscribe(refs.Level, &General::LevelConditionController::Begin);

  // Pause panel: dims the race and offers resume and restart; animates in real time.
  GameObject& pauseCanvas = b.Canvas("PauseCanvas", kPause);
  GameObject& pause = b.Group("PausePanel", pauseCanvas.GetTransform());
  auto& pauseAnimator = pause.AddComponent<Engine::Animator>(ShowHideController(_layout));
  // On scaled time the panel would stand still whenever the time scale is zero, and so could not
  // animate over a stopped race.
  pauseAnimator.SetUpdateMode(Engine::AnimatorUpdateMode::UnscaledTime);
  // Takes the pointer so that touches beside the buttons do not fall through to the canvases
  // below. It stays outside PauseContent because its fade has its own target alpha, apart from the
  // content's.
  Engine::Image& pauseBackdrop = b.Image("pauseBackdrop", pause.GetTransform(), true);
  GameObject& pauseContentRoot = b.Group("PauseContent", pause.GetTransform());
  auto& panelLook = pause.AddComponent<UI::AnimatedAppearance>();
  panelLook.SetContent(&pauseContentRoot.GetTransform());
  panelLook.SetBackdrop(&pauseBackdrop, _layout.BackdropAlpha);
  panelLook.SetStatePoses(ShowHidePoses());
  o.PausePanel = &pause.AddComponent<UI::PausePanel>();
  o.PausePanel->SetAnimator(&pauseAnimator);
  o.PausePanel->SetInput(refs.Input);
  o.PausePanel->SetLevel(refs.Level);
  Engine::Image& pauseCard = b.Image("pauseCard", pauseContentRoot.GetTransform());
  b.Label("pauseTitle", pauseCard.GetTransform());
  Engine::Text& pauseLevel = b.Label("pauseLevel", pauseCard.GetTransform());
  UI::CustomButton& resume = b.Button("resumeButton", "resumeLabel", pauseCard.GetTransform());
  UI::CustomButton& restart = b.Button("restartButton", "restartLabel", pauseCard.GetTransform());
  // The HUD's pause button can be bound now that the panel exists.
  pauseClick.Clicked().Subscribe(o.PausePanel, &UI::PausePanel::OnPauseClick);
  resume.Clicked().Subscribe(o.PausePanel, &UI::PausePanel::OnResumeClick);
  UI::CustomButton& mute = b.Button("muteButton", "muteLabel", pauseCard.GetTransform());
  // Button put the label under the face, and the face is the object the button sits on, so the
  // search among its children finds that text. Another Text added to this face could be found in
  // its place.
  o.PausePanel->SetMuteLabel(mute.GetGameObject().GetComponentInChildren<Engine::Text>());
  mute.Clicked().Subscribe(o.PausePanel, &UI::PausePanel::OnMuteClick);
  if (refs.Level)
    restart.Clicked().Subscribe(refs.Level, &General::LevelConditionController::Restart);

  // Finish panel: hidden until the level ends, then the place and its medal, with the level
  // once more and the next level to choose from.
  GameObject& finishCanvas = b.Canvas("FinishCanvas", kFinish);
  GameObject& finish = b.Group("FinishPanel", finishCanvas.GetTransform());
  auto& finishAnimator = finish.AddComponent<Engine::Animator>(AppearController(_layout));
  // An enabled animator would start its sequence as soon as the scene runs. It stays off, like the
  // rays' rotator below, and both are handed to the FinishPanel.
  finishAnimator.SetEnabled(false);
  Engine::Image& finishBackdrop = b.Image("finishBackdrop", finish.GetTransform(), true);
  GameObject& finishContent = b.Group("FinishContent", finish.GetTransform());
  auto& finishLook = finish.AddComponent<UI::AnimatedAppearance>();
  finishLook.SetContent(&finishContent.GetTransform());
  // The backdrop's full strength is the alpha authored in its own colour, read here before any
  // animation changes it; BackdropAlpha applies to the pause panel alone.
  finishLook.SetBackdrop(&finishBackdrop, finishBackdrop.Alpha());
  // Celebrate holds the panel at zero for the length of the delay. When the delay is zero that
  // state does not exist and its pose goes unused.
  finishLook.SetStatePoses({{"Celebrate", 0.0f, 0.0f}, {"Appear", 0.0f, 1.0f}});
  Engine::Image& rays = b.Image("rays", finishContent.GetTransform());
  auto& rotator = rays.GetGameObject().AddComponent<UI::FinishPanel::RaysRotator>();
  rotator.SetRotationSpeed(_layout.RaysSpeed);
  rotator.SetEnabled(false);
  Engine::Image& card = b.Image("finishCard", finishContent.GetTransform());
  Engine::Text& finishLevel = b.Label("finishLevel", card.GetTransform());
  // Waits until here because the texts belong to two different panels, and the finish one has only
  // just been made.
  o.LevelCounter->SetEchoTexts({&pauseLevel, &finishLevel});
  // The medal hangs beside the card rather than in it, so its anchor refers to the whole content
  // area, while the text below is placed within the card.
  Engine::Image& resultImage = b.Image("resultImage", finishContent.GetTransform());
  Engine::Text& resultText = b.Label("resultText", card.GetTransform());
  UI::CustomButton& next = b.Button("nextButton", "nextLabel", card.GetTransform());
  UI::CustomButton& replay =
      b.Button("finishRestartButton", "finishRestartLabel", card.GetTransform());
  o.FinishPanel = &finish.AddComponent<UI::FinishPanel::FinishPanel>();
  std::array<Engine::Sprite, 4> places;
  // The place pictures all take the size of resultImage, so the medal keeps its dimensions
  // whichever place is shown.
  for (size_t i = 0; i < 4; ++i)
    places[i] = Engine::Sprite(_layout.ResultSprites[i], _layout.At("resultImage").Size);
  o.FinishPanel->SetResultSprites(places);
  o.FinishPanel->SetResultText(&resultText);
  o.FinishPanel->SetResultImage(&resultImage);
  o.FinishPanel->SetAnimator(&finishAnimator);
  o.FinishPanel->SetRaysRotator(&rotator);
  o.FinishPanel->SetLevel(refs.Level);
  if (refs.Level) {
    next.Clicked().Subscribe(refs.Level, &General::LevelConditionController::Next);
    replay.Clicked().Subscribe(refs.Level, &General::LevelConditionController::Replay);
  }

  // Without a finish node there is no confetti and o.Confetti stays null, so a caller has to check
  // it before use.
  if (refs.Finish) {
    GameObject& confettiObject = scene.CreateObject("Confetti", refs.Finish);
    o.Confetti = &confettiObject.AddComponent<General::ConfettiController>();
    o.Confetti->SetCamera(refs.Camera);
    o.Confetti->SetLevel(refs.Level);
    BuildConfetti(scene, *refs.Finish, *o.Confetti);
  }
  return o;
}

}  // namespace Content
