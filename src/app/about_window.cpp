// The information window.
#include "app/about_window.h"

#include <QPixmap>
#include <QPushButton>

#include "common/product.h"
#include "view/form.h"
#include "view/icons.h"
#include "view/keys.h"
#include "view/services.h"
#include "view/widgets.h"

namespace trellan {

// Creates and wires the controls once in the constructor, while the four value labels get their
// text each time the dialog opens. showEvent detects an opening, runs FormShow and then centres
// the dialog on its owner. Clicks on the picture and on the address both end in Label4Click, which
// passes the address to the URL service. The services are held by reference, so they must outlive
// the dialog.
TFAbout::TFAbout(Services& services, QWidget* parent)
    : QDialog(parent, fixed_dialog_flags), services_(services)
{
    setObjectName("FAbout");
    setWindowTitle("About...");
    apply_form_style(this);

    Image2 = new ClickLabel(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(32, 24, 81, 81);
    Image2->setPixmap(QPixmap(":/icons/device.png"));
    Image2->setScaledContents(true);
    // A picture has no text of its own, so a screen reader needs this name.
    Image2->setAccessibleName(qs(std::string(SW_Desc)));

    Label1 = make_label(this, "Label1", 128, 24, LabelStyle::title);
    set_caption(Label1, "Software Trellan ");
    // Left without a caption here, as are Label9, Label10 and Label12; FormShow fills them.
    Label2 = make_label(this, "Label2", 128, 39);
    Label6 = make_label(this, "Label6", 128, 62);
    set_caption(Label6, "Software Code : ");
    Label9 = make_label(this, "Label9", 240, 62);
    Label3 = make_label(this, "Label3", 128, 77);
    set_caption(Label3, "Version :");
    Label10 = make_label(this, "Label10", 240, 77);
    Label8 = make_label(this, "Label8", 128, 93);
    set_caption(Label8, "Document Code :");
    Label12 = make_label(this, "Label12", 240, 93);

    Label4 = new ClickLabel(this);
    Label4->setObjectName("Label4");
    {
        // Starting from the dialog's font and the label's own palette changes only the underline
        // and the text colour.
        QFont f = font();
        f.setUnderline(true);
        Label4->setFont(f);
        QPalette pal = Label4->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        Label4->setPalette(pal);
    }
    Label4->move(297, 131);
    set_caption(Label4, std::string(maker_host));
    Label4->setAccessibleName(qs(std::string(maker_host)));

    LbButton1 = make_push_button(this, "LbButton1", 32, 115, 81, 22);
    LbButton1->setIcon(picture(Picture::ok));
    LbButton1->setIconSize(QSize(16, 16));
    set_caption(LbButton1, "OK");
    LbButton1->setDefault(true);

    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect_guarded(Image2, &ClickLabel::clicked, this, services_.boxes, [this] { Label4Click(); });
    connect_guarded(Label4, &ClickLabel::clicked, this, services_.boxes, [this] { Label4Click(); });
    // As the window reads: the picture, OK under it, the address at the
    // bottom right.
    setTabOrder(Image2, LbButton1);
    setTabOrder(LbButton1, Label4);
    use_desktop_keys(this);

    // The height leaves 11 pixels under the OK button, which ends at 115 + 22 = 137.
    set_fixed_client_size(this, 406, 148);
}

void TFAbout::FormShow()
{
    set_caption(Label2, std::string(SW_Desc));
    set_caption(Label9, std::string(SW_Code));
    set_caption(Label10, std::string(sw_version));
    set_caption(Label12, std::string(mn_code));
    // Must come before showEvent centres the dialog, so that the position is worked out from this
    // size.
    set_fixed_client_size(this, 406, 148);
    // Not the picture: Enter there opens the web site.
    LbButton1->setFocus();
}

void TFAbout::showEvent(QShowEvent* event)
{
    // Qt also sends show events when a minimised window is restored; one that is no opening leaves
    // position and focus alone.
    if (is_opening(*event)) {
        FormShow();
        center_on_owner(this);
    }
    QDialog::showEvent(event);
}

void TFAbout::Label4Click()
{
    services_.urls.open(maker_home_url());
}

} // namespace trellan
