#pragma once
// The place label that grows over a participant when it finishes. The label (Text) sits inside
// the element its world anchor keeps over the participant, so the interface may shift the label
// within the screen (to keep banners apart and on screen) without fighting the anchor.

namespace Engine {
class Text;
class WorldAnchor;
}  // namespace Engine

namespace Participants {

class FinishBanner {
 public:
  // [Limits: place 1..4] Anything else throws std::out_of_range("Invalid place number") before
  // the label is touched. Sets General::PlaceLabel(place) and grows the label to Size() over
  // ShowDuration().
  void Show(int place);

  // Authoring. [Units: seconds; Limits: >= 0] Default 0.25.
  void SetShowDuration(float seconds) { _showDuration = seconds; }
  float ShowDuration() const { return _showDuration; }
  // Uniform scale the label grows to. Default 0.3.
  void SetSize(float size) { _size = size; }
  float Size() const { return _size; }
  void SetText(Engine::Text* text) { _text = text; }
  Engine::Text* Text() const { return _text; }
  // The anchor that keeps the label's parent element over the participant; may be null.
  void SetAnchor(Engine::WorldAnchor* anchor) { _anchor = anchor; }
  Engine::WorldAnchor* Anchor() const { return _anchor; }
  // True from Show on (the label has begun to grow) while the label is in view.
  bool IsShown() const;

 private:
  float _showDuration = 0.25f;
  float _size = 0.3f;
  Engine::Text* _text = nullptr;
  Engine::WorldAnchor* _anchor = nullptr;
  bool _shown = false;
};

}  // namespace Participants
