#pragma once

#include <QString>

class QComboBox;

// The printer box driven as a person drives it: mouse clicks on the field and on the open list, keys
// typed to whatever has the keyboard focus.

// Clicks into the box's text field.
void ClickInto(QComboBox &box);

// Clicks into the field, selects its whole text with Ctrl+A and types over it.
void TypeIntoBox(QComboBox &box, const QString &text);

// Opens the list with a click on the box's arrow and clicks the entry; false when the list did not
// open or the entry is not in it.
bool PickFromList(QComboBox &box, const QString &entry);

// Types keys to the widget that has the keyboard focus.
void TypeToFocus(const QString &text);
void PressOnFocus(int key, int modifiers = 0);
