#pragma once

class TForm1;

namespace page
{

// What the print and save commands do alike once they go ahead: the image edit control writes the
// image it shows back to the working file, so that flips and turns reach the page; FitImageToPage fits
// that file into the A4 page; the holder's bitmap takes the page image, which is released right after,
// also when the holder fails to take it. Meanwhile the window paints but takes no input, and after half
// a second a window names the step under way. Throws what the steps throw; a step done stays done.
void WriteBackFitAndAssign(TForm1 &form);

} // namespace page
