#pragma once

class QWidget;

namespace toolkit
{

// How a component follows its parent: fixed at its position (None), along the top or bottom edge at
// full width with its height kept, or filling what the edge-aligned siblings leave (Client). Edges are
// measured inside the parent's contents rectangle, so a bevelled panel keeps its border.
enum class Align { None, Top, Bottom, Client };

void SetAlign(QWidget *component, Align align);

} // namespace toolkit
