/*
 * Network configuration page of the configuration window. It has a hotspot section that is always
 * shown, plus either a router station section or a wired section, which share grid columns 2 and
 * 3. Load reads the device's NetConfig, fills the controls and chooses which section is visible.
 * OnSave rereads the device record, builds a zeroed record holding only the fields to change, and
 * sends it, so any field left empty keeps the device's value. OnConnect sends only the router name
 * and password and then reloads. The widget lists filled during construction are what the enable
 * and visibility toggles walk.
 */
#include "config/dev_net_cfg_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/cp936.h"
#include "common/cp936_validator.h"
#include "common/ip_address_edit.h"
#include "common/log.h"
#include "common/prompt.h"
#include "res/connection_icons.h"

namespace talvo {
namespace {

constexpr char kLogUnit[] = "DevNetCfgDlg";
// A device whose model equals this text gets no signal level row, and no level is sent for it.
constexpr char kModelWithoutSignalLevel[] = "TALVO_MX";
// Shown in the state box while OnConnect's blocking send runs.
const QString kConnecting = QStringLiteral("正在连接中（大概需要10秒钟）……");

QLabel *Label(const char *text, QWidget *parent) { return new QLabel(QString::fromUtf8(text), parent); }

QLabel *Title(const char *text, QWidget *parent) {
    QLabel *title = Label(text, parent);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

QLineEdit *PasswordBox(int limit, QWidget *parent) {
    auto *box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(limit);
    return box;
}

// Items are added in array order, so a combo index is the same index FindChoice returns and
// ChoiceValue reads.
template <std::size_t N> void FillChoices(QComboBox *list, const std::array<NetChoice, N> &choices) {
    for (const NetChoice &choice : choices) list->addItem(QString::fromUtf8(choice.shown));
}

// Returns -1 when `value` matches no entry.
template <std::size_t N> int FindChoice(const std::array<NetChoice, N> &choices, const QByteArray &value) {
    for (std::size_t i = 0; i < N; ++i)
        if (value == choices[i].value) return static_cast<int>(i);
    return -1;
}

template <std::size_t N> const char *ChoiceValue(const std::array<NetChoice, N> &choices, int index) {
    // An index outside the array, such as -1 from an empty combo, yields an empty string, so the
    // field is written empty.
    return index >= 0 && index < static_cast<int>(N) ? choices[static_cast<std::size_t>(index)].value : "";
}

// The record fields of the five wired addresses, in the order of the page's
// address controls.
using AddressField = char (NetConfig::*)[16];
// Indexed in the same order as ui_.addresses, so ShowValues and FillWired pair each address edit
// with its record field by position.
constexpr std::array<AddressField, 5> kAddressFields = {&NetConfig::wired_ipaddr, &NetConfig::wired_ipmask,
                                                        &NetConfig::wired_ipgateway, &NetConfig::wired_pridns,
                                                        &NetConfig::wired_secdns};

} // namespace

CDevNetCfgDlg::CDevNetCfgDlg(QWidget *parent) : ReloadingPage(parent) {
    BuildControls();
    BuildLayout();
    FillChoices(ui_.band, kBands);
    // The channel list starts with band 0's channels until Load chooses the device's band.
    ui_.channel->addItems(BandChannels(0));
    FillChoices(ui_.signal, kSignalLevels);
    // Applies the default sections_; if the device is offline, Load returns early and this layout
    // stays.
    ShowSections(sections_);
    SetConnectionIcon(false);
    connect(ui_.save, &QPushButton::clicked, this, &CDevNetCfgDlg::OnSave);
    connect(ui_.cancel, &QPushButton::clicked, this, &CDevNetCfgDlg::OnCancel);
    connect(ui_.connect, &QPushButton::clicked, this, &CDevNetCfgDlg::OnConnect);
    connect(ui_.dhcp, &QCheckBox::clicked, this, &CDevNetCfgDlg::OnDhcpClicked);
    connect(ui_.hotspot_on, &QCheckBox::clicked, this, &CDevNetCfgDlg::OnHotspotClicked);
    // currentIndexChanged fires for programmatic changes too, and each one refills the channel
    // list.
    connect(ui_.band, &QComboBox::currentIndexChanged, this, &CDevNetCfgDlg::OnBandChanged);
    // Load runs after every control and connection exists, because it drives the same handlers the
    // signals use.
    Load();
    ui_.password->setFocus();
    ui_.ssid->setFocus();
}

void CDevNetCfgDlg::BuildControls() {
    ui_.hotspot_on = new QCheckBox(QStringLiteral("启用热点"), this);
    ui_.ssid = new QLineEdit(this);
    ui_.ssid->setMaxLength(kSsidLimit);
    LimitToCp936Bytes(ui_.ssid, kSsidLimit); // a character code page 936 lacks would be sent as '?'
    ui_.password = PasswordBox(kPasswordLimit, this);
    ui_.confirmation = PasswordBox(kPasswordLimit, this);
    ui_.band = new QComboBox(this);
    ui_.channel = new QComboBox(this);
    ui_.signal_label = Label("信号强度等级", this);
    ui_.signal = new QComboBox(this);
    ui_.dhcp = new QCheckBox(this);
    for (IpAddressEdit *&address : ui_.addresses) address = new IpAddressEdit(this);
    ui_.router_ssid = new QLineEdit(this);
    LimitToCp936Bytes(ui_.router_ssid, kRouterSsidBytes);
    ui_.router_password = PasswordBox(kRouterPasswordBytes, this);
    LimitToCp936Bytes(ui_.router_password, kRouterPasswordBytes);
    ui_.state_icon = new QLabel(this);
    ui_.state_text = new QLineEdit(this);
    ui_.state_text->setReadOnly(true);
    ui_.state_text->setMaxLength(kStateTextLimit);
    ui_.connect = PageButton(QStringLiteral("连接"), this);
    ui_.save = PageButton(QStringLiteral("保存"), this);
    ui_.cancel = PageButton(QStringLiteral("取消"), this);
    // The six controls OnHotspotClicked enables or disables together; the check box itself always
    // stays enabled.
    hotspot_settings_ = {ui_.ssid, ui_.password, ui_.confirmation, ui_.band, ui_.channel, ui_.signal};
}

// One grid: labels in even columns, right-aligned, their controls in the odd
// column beside them. The hotspot takes columns 0 and 1; the station or the
// wired section, whichever shows, columns 2 and 3.
void CDevNetCfgDlg::BuildLayout() {
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(12);
    QList<QWidget *> hotspot; // always shown
    grid_->addWidget(Title("WiFi热点设置", this), 0, 0, Qt::AlignRight);
    grid_->addWidget(ui_.hotspot_on, 1, 0, Qt::AlignRight);
    AddRow(grid_, 2, 0, Label("WiFi SSID", this), ui_.ssid, hotspot);
    AddRow(grid_, 3, 0, Label("输入WiFi密码", this), ui_.password, hotspot);
    AddRow(grid_, 4, 0, Label("确认WiFi密码", this), ui_.confirmation, hotspot);
    AddRow(grid_, 5, 0, Label("频　段", this), ui_.band, hotspot);
    AddRow(grid_, 6, 0, Label("信　道", this), ui_.channel, hotspot);
    AddRow(grid_, 7, 0, ui_.signal_label, ui_.signal, hotspot);

    // The station and wired sections sit in the same cells; ShowSections makes only one visible by
    // toggling each section's widget list.
    AddRow(grid_, 0, 2, Title("WiFi 网卡设置", this), nullptr, station_section_);
    AddRow(grid_, 1, 2, Label("路由器 SSID", this), ui_.router_ssid, station_section_);
    AddRow(grid_, 2, 2, Label("密   码", this), ui_.router_password, station_section_);
    AddRow(grid_, 3, 2, Label("连 接 状 态", this), ui_.state_icon, station_section_);
    AddRow(grid_, 4, 2, ui_.connect, ui_.state_text, station_section_);

    static const char *const address_labels[] = {"IP地址", "子网掩码", "网　关", "首选DNS", "备用DNS"};
    AddRow(grid_, 0, 2, Title("有线设置", this), nullptr, wired_section_);
    AddRow(grid_, 1, 2, Label("DHCP", this), ui_.dhcp, wired_section_);
    for (std::size_t i = 0; i < ui_.addresses.size(); ++i)
        AddRow(grid_, static_cast<int>(i) + 2, 2, Label(address_labels[i], this), ui_.addresses[i], wired_section_);
    // Row 8, below the last used row 7, takes the spare height so the rows stay packed at the top.
    grid_->setRowStretch(8, 1);

    auto *page = new QVBoxLayout(this);
    page->addLayout(grid_, 1);
    AddButtonRow(page, {ui_.save, ui_.cancel});
}

void CDevNetCfgDlg::AddRow(QGridLayout *grid, int row, int column, QWidget *label, QWidget *control,
                           QList<QWidget *> &section) {
    // The label is added even without a control, and every widget added goes into `section` so the
    // whole section hides together.
    grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    section << label;
    if (!control) return;
    grid->addWidget(control, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
    section << control;
}

void CDevNetCfgDlg::Load() {
    const QByteArray mac = DeviceMac();
    // When the device is offline or the read fails, the controls keep what they showed before.
    if (IsDeviceOffline(mac)) return;
    NetConfig config{};
    const int result = Blocking([&] { return ZR_QM_GetDeviceNetConf(mac.constData(), &config); });
    if (result != 0) return;
    ShowValues(config);
    // The result is stored in sections_, which OnSave later uses to decide which fields to fill.
    ShowSections(DecideSections(FieldBytes(config.wired_use_dhcp), FieldBytes(config.connect_status)));
    ShowSignalRow();
    if (sections_.wired) ui_.dhcp->setFocus();
}

void CDevNetCfgDlg::ShowValues(const NetConfig &config) {
    ui_.dhcp->setChecked(IsTrueText(config.wired_use_dhcp));
    for (std::size_t i = 0; i < ui_.addresses.size(); ++i)
        ui_.addresses[i]->SetText(FieldText(config.*kAddressFields[i]));
    // Called directly because setChecked emits no clicked signal, so the address edits would
    // otherwise keep their old enabled state.
    OnDhcpClicked();

    ui_.hotspot_on->setChecked(IsTrueText(config.wifi_on));
    ui_.ssid->setText(FieldText(config.wifi_ssid));
    SelectBandAndChannel(FieldBytes(config.wifi_fre), FieldBytes(config.wifi_channel));
    const int signal = FindChoice(kSignalLevels, FieldBytes(config.wifi_signal_strength));
    if (signal >= 0) ui_.signal->setCurrentIndex(signal);
    // Called for the same reason: setChecked does not emit clicked.
    OnHotspotClicked();

    ui_.router_ssid->setText(FieldText(config.router_wifi_ssid));
    ui_.router_password->setText(FieldText(config.router_passwd));
    const QByteArray status = FieldBytes(config.connect_status);
    // "Connected" in any letter case shows the connected icon.
    SetConnectionIcon(status.compare("Connected", Qt::CaseInsensitive) == 0);
    ui_.state_text->setText(StationStateText(status));
}

// A band the page does not know leaves band and channels as they were. The
// channel is looked up among the 2.4 GHz channels first, then the 5 GHz ones,
// and chosen by its place in the list: a place beyond the list shown (a
// 2.4 GHz channel above 9 on the 5 GHz band) leaves no channel chosen, and
// Save then leaves the device's channel as it is.
void CDevNetCfgDlg::SelectBandAndChannel(const QByteArray &band, const QByteArray &channel) {
    const int band_index = FindChoice(kBands, band);
    if (band_index >= 0) {
        ui_.band->setCurrentIndex(band_index);
        // Called directly because setCurrentIndex emits nothing when the band is unchanged, and
        // the channel list must match the band.
        OnBandChanged(band_index);
    }
    const QString text = QString::fromLatin1(channel);
    int index = BandChannels(0).indexOf(text);
    if (index < 0) index = BandChannels(1).indexOf(text);
    // An index of -1 clears the choice, which FillHotspot reads as no channel to send.
    if (index >= 0) ui_.channel->setCurrentIndex(index < ui_.channel->count() ? index : -1);
}

void CDevNetCfgDlg::ShowSections(const NetSections &sections) {
    sections_ = sections;
    for (QWidget *widget : station_section_) widget->setVisible(sections.station);
    for (QWidget *widget : wired_section_) widget->setVisible(sections.wired);
    // With 4 columns, the station or wired columns stretch like the hotspot ones; otherwise the
    // hotspot columns take all the spare width.
    const int side_stretch = sections.columns == 4 ? 1 : 0;
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(2, side_stretch);
    grid_->setColumnStretch(3, side_stretch);
}

// The signal level row shows unless the model has no signal level setting;
// when the model cannot be read, the row stays.
void CDevNetCfgDlg::ShowSignalRow() {
    QByteArray model;
    // A model that cannot be read keeps the row visible.
    const bool shown = !ReadDeviceModel(DeviceMac(), model) || model != kModelWithoutSignalLevel;
    ui_.signal_label->setVisible(shown);
    ui_.signal->setVisible(shown);
}

void CDevNetCfgDlg::SetConnectionIcon(bool connected) {
    connected_icon_ = connected;
    ui_.state_icon->setPixmap(ConnectionIcon(connected));
}

void CDevNetCfgDlg::OnDhcpClicked() {
    const bool manual = !ui_.dhcp->isChecked();
    for (IpAddressEdit *address : ui_.addresses) address->setEnabled(manual);
    // Focus moves to the DHCP box only while the wired section is shown.
    if (sections_.wired) ui_.dhcp->setFocus();
}

void CDevNetCfgDlg::OnHotspotClicked() {
    const bool on = ui_.hotspot_on->isChecked();
    for (QWidget *control : hotspot_settings_) control->setEnabled(on);
}

void CDevNetCfgDlg::OnBandChanged(int band) {
    // The combo reports -1 when it is emptied; that case is ignored so the channel list is not
    // rebuilt from it.
    if (band < 0) return;
    ui_.channel->clear();
    ui_.channel->addItems(BandChannels(band));
    ui_.channel->setCurrentIndex(0);
}

void CDevNetCfgDlg::OnSave() {
    const QByteArray mac = DeviceMac();
    if (RefuseWhenOffline(this, mac)) return;
    // The record is reread just before the save so that only-if-changed comparisons use the
    // device's current values, not those seen at Load.
    NetConfig old{};
    const int result = Blocking([&] { return ZR_QM_GetDeviceNetConf(mac.constData(), &old); });
    if (result != 0) {
        TALVO_LOG("[%s]:[%d]get device net configure failed, iRet:%d.\n", result);
        return;
    }
    // Fields left empty are not sent: the device keeps those values.
    NetConfig next{};
    if (sections_.wired) FillWired(next, old);
    // A refused SSID or password stops here, before anything is sent; the wired fields already
    // filled are discarded.
    if (!FillHotspot(next, mac)) return;
    if (sections_.station) FillRouter(next, old);
    // Send's result decides between the success and failure notice.
    ReportSave(this, Send(mac, next));
}

// DHCP on sends no addresses; with DHCP off only the addresses that differ
// from the device's are sent.
void CDevNetCfgDlg::FillWired(NetConfig &next, const NetConfig &old) const {
    if (ui_.dhcp->isChecked()) {
        WriteField(next.wired_use_dhcp, QByteArray("true"));
        return;
    }
    WriteField(next.wired_use_dhcp, QByteArray("false"));
    for (std::size_t i = 0; i < ui_.addresses.size(); ++i) {
        // A blank edit leaves its field zeroed, so the device keeps that address.
        if (ui_.addresses[i]->IsBlank()) continue;
        const QByteArray address = ui_.addresses[i]->Text().toLatin1();
        if (address != FieldBytes(old.*kAddressFields[i])) WriteField(next.*kAddressFields[i], address);
    }
}

// False, after its message, when the hotspot's name or password is refused.
bool CDevNetCfgDlg::FillHotspot(NetConfig &next, const QByteArray &mac) {
    if (!ui_.hotspot_on->isChecked()) {
        WriteField(next.wifi_on, QByteArray("false"));
        return true;
    }
    WriteField(next.wifi_on, QByteArray("true"));
    const int band = ui_.band->currentIndex();
    WriteField(next.wifi_fre, QByteArray(ChoiceValue(kBands, band)));
    // No channel chosen: the device keeps its channel.
    const QStringList &channels = BandChannels(band);
    const int channel = ui_.channel->currentIndex();
    // Only an index inside the band's channel list writes a channel.
    if (channel >= 0 && channel < channels.size()) WriteField(next.wifi_channel, channels[channel]);
    QByteArray model;
    // Unlike ShowSignalRow, an unreadable model here means no level is sent.
    if (ReadDeviceModel(mac, model) && model != kModelWithoutSignalLevel)
        WriteField(next.wifi_signal_strength, QByteArray(ChoiceValue(kSignalLevels, ui_.signal->currentIndex())));

    // Converted before validation so the check sees the same bytes the device will receive.
    const QByteArray ssid = ToCp936(ui_.ssid->text());
    if (!IsValidSsid(ssid)) {
        Notice(this, QStringLiteral("SSID不合法！"));
        return false;
    }
    WriteField(next.wifi_ssid, ssid);
    const QByteArray password = ToCp936(ui_.password->text());
    // An empty result means the password and its confirmation are accepted; otherwise it is the
    // message to show.
    const QString problem = HotspotPasswordProblem(password, ToCp936(ui_.confirmation->text()));
    if (!problem.isEmpty()) {
        Notice(this, problem);
        return false;
    }
    WriteField(next.wifi_pwd, password);
    return true;
}

void CDevNetCfgDlg::FillRouter(NetConfig &next, const NetConfig &old) const {
    const QByteArray ssid = ToCp936(ui_.router_ssid->text());
    // A router name or password is sent only when it is non-empty and differs from the device's
    // value.
    if (!ssid.isEmpty() && ssid != FieldBytes(old.router_wifi_ssid)) WriteField(next.router_wifi_ssid, ssid);
    const QByteArray password = ToCp936(ui_.router_password->text());
    if (!password.isEmpty() && password != FieldBytes(old.router_passwd)) WriteField(next.router_passwd, password);
}

bool CDevNetCfgDlg::Send(const QByteArray &mac, const NetConfig &config) {
    // Blocking shows the busy cursor for the duration of the library call.
    const int result = Blocking([&] { return ZR_QM_SetDeviceNetConf(mac.constData(), &config); });
    if (result != 0) TALVO_LOG("[%s]:[%d]set device net configure failed, iRet:%d.\n", result);
    return result == 0;
}

void CDevNetCfgDlg::OnConnect() {
    const QByteArray mac = DeviceMac();
    if (RefuseWhenOffline(this, mac)) return;
    const QByteArray ssid = ToCp936(ui_.router_ssid->text());
    const QByteArray password = ToCp936(ui_.router_password->text());
    if (ssid.isEmpty()) {
        Notice(this, QStringLiteral("SSID不能为空！"));
        return;
    }
    if (password.isEmpty()) {
        Notice(this, QStringLiteral("密码不能为空！"));
        return;
    }
    NetConfig config{};
    // Only the router fields are set; every other field stays zeroed, so the device keeps its
    // values.
    WriteField(config.router_wifi_ssid, ssid);
    WriteField(config.router_passwd, password);
    ui_.state_text->setText(kConnecting);
    // Paints at once, because the blocking send that follows keeps the event loop from repainting.
    ui_.state_text->repaint(); // shown while the device joins its router
    if (!Send(mac, config)) {
        ui_.state_text->setText(QStringLiteral("连接失败"));
        SetConnectionIcon(false);
        ReportSave(this, false);
        return;
    }
    ui_.state_text->setText(QStringLiteral("已连接"));
    // Load rereads the device, so the icon and state text then show the status the device reports.
    Load();
    ReportSave(this, true);
}

} // namespace talvo
