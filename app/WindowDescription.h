#pragma once

// The main window as it was drawn: positions (left, top within the parent's client area), sizes,
// captions, fonts, tab order and the actions with their shortcuts. Unit1 builds the window from it.

#include "ActionList.h"

namespace window_description
{

struct Bounds {
    int left, top, width, height;
};

struct Font {
    const char *family;
    int pixelHeight;
};

inline constexpr char Caption[] = "Parvela";
// The application's title: its taskbar entry's text and the caption of every message box.
inline constexpr char ApplicationTitle[] = "Parvela";
inline constexpr Bounds Form1{182, 366, 800, 553};
inline constexpr Font WindowFont{"MS Sans Serif", 11};
inline constexpr Font ButtonFont{"Courier New", 15};

inline constexpr Bounds Image1{0, 49, 800, 193};
inline constexpr Bounds Panel1{0, 0, 800, 49};
inline constexpr Bounds Panel2{0, 49, 800, 504};
inline constexpr Bounds ImgEdit1{1, 1, 798, 502};
inline constexpr Bounds ImgScan1{224, 16, 32, 32};
inline constexpr Bounds StatusBar1{0, 475, 796, 25};
inline constexpr Bounds ComboBox1{327, 13, 256, 21};
inline constexpr int ComboBox1DropDownCount = 8;
inline constexpr int StatusBar1Panel0Width = 200;
inline constexpr int StatusBar1Panel1Width = 50;

struct Button {
    const char *name;
    const char *caption;
    Bounds bounds;
};

// In tab order within the command bar; the combo box takes its place between Button9 and Button3.
inline constexpr Button Button1{"Button1", "(F1)選擇", {2, 8, 77, 33}};
inline constexpr Button Button2{"Button2", "(F2)掃描", {80, 8, 93, 33}};
inline constexpr Button Button7{"Button7", "(F6)存檔", {686, 7, 76, 33}};
inline constexpr Button Button9{"Button9", "(F5)列印", {586, 7, 96, 33}};
inline constexpr Button Button3{"Button3", "(F3)反向", {178, 8, 72, 33}};
inline constexpr Button Button4{"Button4", "(F4)旋轉", {253, 8, 73, 33}};

struct SavePictureDialog {
    const char *name;
    const char *title;
    const char *filter;
    int filterIndex;
    const char *fileName;
    const char *defaultExt;
};

inline constexpr SavePictureDialog SavePictureDialog1{
    "SavePictureDialog1", "另存已掃描檔為", "Bitmaps (*.bmp)|*.bmp", 1, "*.bmp", "*.bmp"};

struct Action {
    const char *name;
    const char *caption;
    toolkit::ShortCut shortCut;
};

inline constexpr Action Adevice{"Adevice", "選擇", toolkit::FunctionKey(1)};
inline constexpr Action Ascan{"Ascan", "Ascan", toolkit::FunctionKey(2)};
inline constexpr Action Aflip{"Aflip", "Aflip", toolkit::FunctionKey(3)};
inline constexpr Action Arotate{"Arotate", "Arotate", toolkit::FunctionKey(4)};
inline constexpr Action Aprinter{"Aprinter", "Aprinter", toolkit::FunctionKey(5)};
inline constexpr Action Asave{"Asave", "Asave", toolkit::FunctionKey(6)};

// The controls' design data: the scan control shows each page in the control named ImgEdit1, the
// edit control knows itself by that name, and both start at zoom 100.
inline constexpr char LinkedImageControl[] = "ImgEdit1";
inline constexpr char DesignZoom[] = "100";
inline constexpr char DesignScanImage[] = "0";

} // namespace window_description
