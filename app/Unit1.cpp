/*
 * Builds the main window from the constants in the window description and ties its controls to the
 * handlers. The constructor's order matters: CreateComponents fills the member pointers,
 * BindEvents dereferences them, and FormCreate then puts the printers into the combo box and the
 * status bar. Each command can be reached through a button and through an action, and both lead to
 * the same member function.
 */
#include "Unit1.h"

#include "WindowDescription.h"

#include "Align.h"
#include "Application.h"
#include "DesignData.h"
#include "ImgEditInterface.h"
#include "Printer.h"
#include "ScanInterface.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace wd = window_description;
using toolkit::Align;
using toolkit::SetAlign;

// Whoever creates the window owns it: main deletes it and sets this back to null.
TForm1 *Form1 = nullptr;
QString ScanFileName;

namespace
{

void Place(QWidget *w, const wd::Bounds &b)
{
    w->setGeometry(b.left, b.top, b.width, b.height);
}

// Qt reads XPM itself. Told the format and not to guess, the reader takes its own handler at once
// instead of first loading every image plug-in installed to ask whether one of them reads it.
QIcon ProgramIcon()
{
    QImageReader reader(QStringLiteral(":/parvela/parvela.xpm"), "xpm");
    reader.setAutoDetectImageFormat(false);
    // If the resource can't be read, the image is null and the icon simply comes out empty;
    // nothing is reported.
    return QIcon(QPixmap::fromImage(reader.read()));
}

// The size is in pixels, not points, so text keeps its proportion to the pixel bounds whatever the
// screen's resolution.
QFont FontOf(const wd::Font &f)
{
    QFont font(QString::fromUtf8(f.family));
    font.setPixelSize(f.pixelHeight);
    return font;
}

toolkit::Button *CreateButton(const wd::Button &description, QWidget *parent)
{
    auto *button = new toolkit::Button(QString::fromUtf8(description.name),
                                       QString::fromUtf8(description.caption), parent);
    button->setFont(FontOf(wd::ButtonFont));
    Place(button, description.bounds);
    return button;
}

QByteArray ImgEditDesignData()
{
    return automation::design_data::Write(
        {{QString::fromLatin1(imgedit::ImageControlProperty), wd::LinkedImageControl},
         {QString::fromLatin1(imgedit::ZoomProperty), wd::DesignZoom}});
}

// The destination is the same constant that ImgEditDesignData gives the edit control as its own
// name, so the two can't drift apart.
QByteArray ImgScanDesignData()
{
    return automation::design_data::Write(
        {{QString::fromLatin1(scan::DestImageControlProperty), wd::LinkedImageControl},
         {QString::fromLatin1(scan::ImageProperty), wd::DesignScanImage},
         {QString::fromLatin1(scan::ZoomProperty), wd::DesignZoom}});
}

} // namespace

TForm1::TForm1()
{
    setObjectName(QStringLiteral("Form1"));
    CreateComponents();
    BindEvents();
    toolkit::RunHandler([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    // The window's children outlive its handlers: they are destroyed after this class.
    ComboBox1->SetOnChange(nullptr);
}

// Parents are created before their children, and the tab order comes last because it needs the
// finished widgets.
void TForm1::CreateComponents()
{
    setWindowTitle(QString::fromUtf8(wd::Caption));
    setWindowIcon(ProgramIcon());
    setFont(FontOf(wd::WindowFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    Place(this, wd::Form1);

    // Panel2 is a later sibling over the same area (both start at row 49), so Qt stacks it above
    // this holder.
    Image1 = new toolkit::PictureHolder(QStringLiteral("Image1"), this);
    Place(Image1, wd::Image1);

    Panel1 = new toolkit::Panel(QStringLiteral("Panel1"), toolkit::Panel::Bevel::Raised, this);
    Place(Panel1, wd::Panel1);
    SetAlign(Panel1, Align::Top);
    Panel1->setAccessibleName(QStringLiteral("命令列"));

    Button1 = CreateButton(wd::Button1, Panel1);
    Button2 = CreateButton(wd::Button2, Panel1);
    Button7 = CreateButton(wd::Button7, Panel1);
    Button9 = CreateButton(wd::Button9, Panel1);

    // Panel1's 49 rows and the 504 here add up to the form's height of 553.
    Panel2 = new toolkit::Panel(QStringLiteral("Panel2"), toolkit::Panel::Bevel::Lowered, this);
    Place(Panel2, wd::Panel2);
    SetAlign(Panel2, Align::Client);
    Panel2->setAccessibleName(QStringLiteral("檢視區"));

    // At 1,1 and 798 by 502 it leaves one pixel of the 800 by 504 panel free on each side.
    ImgEdit1 = new TImgEdit(QStringLiteral("ImgEdit1"), ImgEditDesignData(), Panel2);
    Place(ImgEdit1, wd::ImgEdit1);
    SetAlign(ImgEdit1, Align::Client);

    ImgScan1 = new TImgScan(QStringLiteral("ImgScan1"), ImgScanDesignData(), ImgEdit1);
    Place(ImgScan1, wd::ImgScan1);

    // Everything the window loads itself is in memory now. Loading libcups and asking CUPS (tens of
    // milliseconds with a scheduler) go on while the rest of the window, which only computes, is built;
    // FormCreate fills the list with the answer.
    printing::Printer().ListQueuesAhead();

    CreateSavePictureDialog();

    ComboBox1 = new toolkit::ComboBox(QStringLiteral("ComboBox1"), Panel1);
    ComboBox1->setMaxVisibleItems(wd::ComboBox1DropDownCount);
    ComboBox1->SetAccessibleName(QStringLiteral("印表機"));
    Place(ComboBox1, wd::ComboBox1);

    Button3 = CreateButton(wd::Button3, Panel1);
    Button4 = CreateButton(wd::Button4, Panel1);

    // A child of the edit control, not of the form. The second panel, index 1, receives the
    // printer's name, so the bar must exist before FormCreate runs.
    StatusBar1 = new toolkit::StatusBar(QStringLiteral("StatusBar1"),
                                        {wd::StatusBar1Panel0Width, wd::StatusBar1Panel1Width}, ImgEdit1);
    Place(StatusBar1, wd::StatusBar1);
    SetAlign(StatusBar1, Align::Bottom);

    CreateActions();
    SetTabOrder();
}

void TForm1::CreateSavePictureDialog()
{
    SavePictureDialog1 = new toolkit::SavePictureDialog(QString::fromUtf8(wd::SavePictureDialog1.name), this);
    SavePictureDialog1->SetTitle(QString::fromUtf8(wd::SavePictureDialog1.title));
    SavePictureDialog1->SetFilter(QString::fromUtf8(wd::SavePictureDialog1.filter));
    SavePictureDialog1->SetFilterIndex(wd::SavePictureDialog1.filterIndex);
    SavePictureDialog1->SetFileName(QString::fromUtf8(wd::SavePictureDialog1.fileName));
    SavePictureDialog1->SetDefaultExt(QString::fromUtf8(wd::SavePictureDialog1.defaultExt));
    SavePictureDialog1->SetOptions(toolkit::SavePictureDialog::Option::HideReadOnly |
                                   toolkit::SavePictureDialog::Option::EnableSizing);
}

// The keys F1 to F6 belong to these actions; they get their handlers later, in BindEvents.
void TForm1::CreateActions()
{
    MyAction = new toolkit::ActionList(QStringLiteral("MyAction"), this);
    auto addAction = [this](const wd::Action &a) {
        return MyAction->Add(QString::fromUtf8(a.name), QString::fromUtf8(a.caption), a.shortCut);
    };
    Adevice = addAction(wd::Adevice);
    Ascan = addAction(wd::Ascan);
    Aflip = addAction(wd::Aflip);
    Arotate = addAction(wd::Arotate);
    Aprinter = addAction(wd::Aprinter);
    Asave = addAction(wd::Asave);
}

void TForm1::SetTabOrder()
{
    QWidget *const tabOrder[] = {Button1,   Button2, Button7, Button9,
                                 ComboBox1, Button3, Button4, ImgEdit1->ControlWindow()};
    // Qt needs the pairs in chain order, each starting where the last ended: Button1 to Button2
    // first, and after seven pairs Button4 to the edit control's window.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Button1->setFocus();
}

// Button numbers don't follow the keys: F5 runs Button9Click and F6 runs Button7Click.
void TForm1::BindEvents()
{
    // A button and its action are bound separately to the same handler.
    const struct {
        toolkit::Button *button;
        toolkit::Action *action;
        void (TForm1::*handler)(QObject *);
    } bindings[] = {
        {Button1, Adevice, &TForm1::Button1Click},  {Button2, Ascan, &TForm1::Button2Click},
        {Button3, Aflip, &TForm1::Button3Click},    {Button4, Arotate, &TForm1::Button4Click},
        {Button9, Aprinter, &TForm1::Button9Click}, {Button7, Asave, &TForm1::Button7Click},
    };
    for (const auto &b : bindings) {
        // Copied out because the lambdas outlive the local table that b refers to.
        const auto handler = b.handler;
        toolkit::Button *button = b.button;
        connect(button, &QPushButton::clicked, this,
                [this, handler, button] { toolkit::RunHandler([=, this] { (this->*handler)(button); }); });
        b.action->SetOnExecute([this, handler](QObject *sender) { (this->*handler)(sender); });
    }
    // The callback holds the window's pointer, which is why the destructor has to clear it.
    ComboBox1->SetOnChange([this] { toolkit::RunHandler([this] { ComboBox1Change(ComboBox1); }); });
}
