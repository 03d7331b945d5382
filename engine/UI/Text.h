#pragma once
// A text label laid out by the backend inside its rectangle (UTF-8, one font, no wrapping unless
// the text holds line breaks). Does not take pointer events unless switched on.
#include <string>

#include "engine/UI/Graphic.h"

namespace Engine {

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Graphic {
 public:
  Text();

  const std::string& GetText() const { return _text; }
  void SetText(std::string text) { _text = std::move(text); }
  // Interface units (the canvas scales them). [Limits: > 0] Default 36.
  float FontSize() const { return _fontSize; }
  void SetFontSize(float size);
  TextAlignment Alignment() const { return _alignment; }
  void SetAlignment(TextAlignment alignment) { _alignment = alignment; }

  // Outline drawn around each glyph; a width of 0 draws none. [Limits: width >= 0]
  Rgba OutlineColor() const { return _outlineColor; }
  float OutlineWidth() const { return _outlineWidth; }
  void SetOutline(Rgba color, float width);

 private:
  std::string _text;
  float _fontSize = 36.0f;
  TextAlignment _alignment = TextAlignment::MiddleCenter;
  Rgba _outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  float _outlineWidth = 0.0f;
};

}  // namespace Engine
