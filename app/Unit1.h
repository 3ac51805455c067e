#pragma once

#include "ImgeditLibCtl_TLB.h"
#include "ScanLibCtl_TLB.h"

#include "ActionList.h"
#include "Button.h"
#include "ComboBox.h"
#include "Panel.h"
#include "PictureHolder.h"
#include "SavePictureDialog.h"
#include "StatusBar.h"

#include <QString>
#include <QWidget>

#include <memory>

using ImgeditLibCtl_TLB::TImgEdit;
using ScanLibCtl_TLB::TImgScan;

// The main window. It only wires: its components come from the window description, and each handler
// is defined with the subsystem it belongs to.
class TForm1 : public QWidget
{
    Q_OBJECT
  public:
    TForm1();
    ~TForm1() override;

    toolkit::Panel *Panel1;
    toolkit::Button *Button1;
    toolkit::Button *Button2;
    toolkit::Button *Button7;
    toolkit::Button *Button9;
    toolkit::Panel *Panel2;
    toolkit::PictureHolder *Image1;
    TImgEdit *ImgEdit1;
    toolkit::SavePictureDialog *SavePictureDialog1;
    toolkit::ComboBox *ComboBox1;
    TImgScan *ImgScan1;
    toolkit::Button *Button3;
    toolkit::Button *Button4;
    toolkit::StatusBar *StatusBar1;
    toolkit::ActionList *MyAction;
    toolkit::Action *Adevice;
    toolkit::Action *Ascan;
    toolkit::Action *Aflip;
    toolkit::Action *Arotate;
    toolkit::Action *Aprinter;
    toolkit::Action *Asave;

    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void Button7Click(QObject *Sender);
    void Button9Click(QObject *Sender);
    void FormCreate(QObject *Sender);
    void ComboBox1Change(QObject *Sender);
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);
    // The working file fitted into a page image of the given size; the caller owns it.
    std::unique_ptr<raster::Bitmap> FitImageToPage(const QString &FileName, int PageWidth, int PageHeight);

  private:
    void CreateComponents();
    void CreateSavePictureDialog();
    void CreateActions();
    void SetTabOrder();
    void BindEvents();
};

extern TForm1 *Form1;

// The full name of the working file; empty until the first scan of the run.
extern QString ScanFileName;
