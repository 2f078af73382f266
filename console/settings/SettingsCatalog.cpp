#include "settings/SettingsCatalog.h"

#include "settings/Settings.h"
#include "settings/WindowPlaces.h"

namespace {

const QStringList kReaderModes { QStringLiteral("I - Irrelevante"), QStringLiteral("E- Entrada"),
    QStringLiteral("S - Saida") };
const QStringList kBarcodeModes = kReaderModes + QStringList { QStringLiteral("C - Controlado") };

SettingSpec text(const QString &name, const QString &missing, const QString &initial,
    int maxLength = 0, const QString &caption = {})
{
    return { name, SettingKind::Text, initial, missing, {}, caption, true, maxLength };
}

SettingSpec index(const QString &name, int missing, int initial, const QStringList &entries,
    const QString &caption = {})
{
    return { name, SettingKind::Index, initial, missing, entries, caption, true, 0 };
}

SettingSpec integer(const QString &name, int missing, int initial, int minimum, int maximum)
{
    SettingSpec spec { name, SettingKind::Integer, initial, missing, {}, {}, true, 0 };
    spec.minimum = minimum;
    spec.maximum = maximum;
    return spec;
}

SettingSpec flag(const QString &name, bool missing, bool initial, const QString &caption)
{
    return { name, SettingKind::Flag, initial, missing, {}, caption, true, 0 };
}

// Free text that travels inside a packet field.
SettingSpec sentInField(SettingSpec spec)
{
    spec.fieldText = true;
    return spec;
}

// Settings that start from their initial value at every run.
SettingSpec transient(SettingSpec spec)
{
    spec.stored = false;
    spec.missing = spec.initial;
    return spec;
}

SettingSpec element(const QString &name, const QString &caption = {})
{
    return { name, SettingKind::Element, {}, {}, {}, caption, false, 0 };
}

QList<SettingSpec> storedSettings()
{
    return {
        sentInField(text(
            QStringLiteral("edLinha1"), QStringLiteral("LINHA1"), QStringLiteral("LINHA 1"), 16)),
        sentInField(text(
            QStringLiteral("edLinha2"), QStringLiteral("LINHA2"), QStringLiteral("LINHA 2"), 16)),
        text(QStringLiteral("edArquivo"), {}, {}, 0, QStringLiteral("Carregar Arquivo (*.hex)")),
        text(QStringLiteral("edLocalBackup"), {}, {}, 0,
            QStringLiteral("Pasta com o Local das digitais")),
        sentInField(text(QStringLiteral("edSenha"), {}, QStringLiteral("480917"), 6,
            QStringLiteral("Senha do Equipamento:"))),
        text(QStringLiteral("EdDigitos"), {}, QStringLiteral("10"), 2,
            QStringLiteral("Dígitos Crachá de Barras:")),
        index(QStringLiteral("cbPadrao"), 0, 0,
            { QStringLiteral("2 de 5"), QStringLiteral("3 de 9") },
            QStringLiteral("Padrão Código de Barras:")),
        index(QStringLiteral("cbSentidoEntrada"), 0, 0,
            { QStringLiteral("Direita p/ Esquerda"), QStringLiteral("Esquerda p/ Direita") },
            QStringLiteral("Sentido da Entrada:")),
        flag(QStringLiteral("ckTeclado"), true, true, QStringLiteral("Habilita Teclado")),
        flag(QStringLiteral("ckBarras"), true, true, QStringLiteral("Habilita Barras")),
        flag(QStringLiteral("ckProx"), true, false, QStringLiteral("Habilita C. Prox. 1")),
        flag(QStringLiteral("ckBio"), true, false, QStringLiteral("Habilita Leitor Bio.")),
        index(QStringLiteral("cbTeclado"), 0, 0, kReaderModes),
        index(QStringLiteral("cbBarras"), 0, 0, kBarcodeModes),
        index(QStringLiteral("cbProx"), 0, 0, kReaderModes),
        index(QStringLiteral("cbBio"), 0, 0, kReaderModes),
        text(QStringLiteral("edIP"), {}, {}, 15, QStringLiteral("Endereço IP do Coletor")),
        // Release and relay times travel as two digits.
        text(QStringLiteral("edTempoGiro"), QStringLiteral("5"), QStringLiteral("5"), 2),
        text(QStringLiteral("edTempoRele"), QStringLiteral("10"), QStringLiteral("10"), 2,
            QStringLiteral("Tempo (seg.)")),
        text(QStringLiteral("edtTempoFecha"), QStringLiteral("10"), QStringLiteral("10"), 2),
        index(QStringLiteral("cbTipoFecha"), 0, 0,
            { QStringLiteral("Eletromecânica"), QStringLiteral("Eletromagnética") }),
        flag(QStringLiteral("ckSencPrinc"), true, false,
            QStringLiteral("Habilitar Sensor de Porta Principal")),
        flag(QStringLiteral("ckSencSec"), true, false,
            QStringLiteral("Habilitar Sensor de Porta Secundária")),
        index(QStringLiteral("cbTipoTeminal"), 0, -1, SettingsCatalog::terminalModels(),
            QStringLiteral("Tipo de Terminal")),
        index(QStringLiteral("cbMemCheia"), 1, 0,
            { QStringLiteral("Liberado"), QStringLiteral("Travado") }),
        text(QStringLiteral("edTempoAcesso"), QStringLiteral("10"), QStringLiteral("10"), 2),
        flag(QStringLiteral("ckCofreColetor"), false, false,
            QStringLiteral("Habilita Cofre Coletor")),
        index(QStringLiteral("cbIdentifica"), 0, 0,
            { QStringLiteral("Terminal"), QStringLiteral("Computador") }),
        sentInField(text(QStringLiteral("edMsg1"), QStringLiteral("LINHA 1"), {}, 16)),
        sentInField(text(QStringLiteral("edMsg2"), QStringLiteral("LINHA 2"), {}, 16)),
        text(QStringLiteral("edMsgTempo"), QStringLiteral("3"), QStringLiteral("3"), 2),
        text(QStringLiteral("edTimeOut"), QStringLiteral("2"), QStringLiteral("3"), 2,
            QStringLiteral("Aguardo do Software:")),
        flag(QStringLiteral("ckCofreBurro"), false, false, QStringLiteral("Hab. Cofre Burro")),
        index(QStringLiteral("cbInterface"), 0, 0,
            { QStringLiteral("Serial"), QStringLiteral("Ethernet") }),
        flag(QStringLiteral("rbAntiH"), false, false, QStringLiteral("Giro Anti-Horário")),
        flag(QStringLiteral("rbHorario"), false, true, QStringLiteral("Giro Horário")),
        flag(QStringLiteral("rbAmbos"), true, false, QStringLiteral("Ambos")),
        flag(QStringLiteral("ckLiberaGiro"), false, false, QStringLiteral("Giro Liberado ")),
        flag(QStringLiteral("ckSensorCofre"), false, false, QStringLiteral("Sensor de Funil")),
        flag(QStringLiteral("ckProx2"), true, false, QStringLiteral("Habilita C. Prox. 2")),
        index(QStringLiteral("cbProx2"), 0, 0, kReaderModes),
        flag(QStringLiteral("rbContAntiH"), false, true, QStringLiteral("Anti-Horário")),
        flag(QStringLiteral("rbContH"), false, false, QStringLiteral("Horário")),
        flag(QStringLiteral("rbContAmbos"), true, false, QStringLiteral("Ambos")),
        flag(QStringLiteral("ckContador"), false, false, QStringLiteral("Habilita Contador")),
        flag(QStringLiteral("ckTotem"), false, false, QStringLiteral("Totem com Cofre")),
        index(QStringLiteral("cbBarras2"), 0, 0, kBarcodeModes),
        flag(QStringLiteral("ckBarras2"), true, false, QStringLiteral("Habilita Barras 2")),
        index(QStringLiteral("cbRevTipo"), 0, 0,
            { QStringLiteral("Liberado"), QStringLiteral("Bloqueado") }),
        integer(QStringLiteral("edRevGrau"), 0, 0, 0, 99),
        text(QStringLiteral("edTempoRevista"), QStringLiteral("5"), QStringLiteral("05"), 2),
        flag(QStringLiteral("ckBio2ZPT2"), true, false, QStringLiteral("Habilita Leitor Bio.2")),
        index(QStringLiteral("cbBio2ZPT2"), 0, 0, kReaderModes),
        index(QStringLiteral("cbPictoEsqZPT2"), 0, 0,
            { QStringLiteral("Vermelho"), QStringLiteral("Verde") },
            QStringLiteral("Pictograma Esquerda:")),
        index(QStringLiteral("cbPictoDirZPT2"), 0, 0,
            { QStringLiteral("Vermelho"), QStringLiteral("Verde") },
            QStringLiteral("Pictograma Direita:")),
        index(QStringLiteral("cbOpZPT2"), 0, 0,
            { QStringLiteral("Ambos"), QStringLiteral("Online"), QStringLiteral("Offline") },
            QStringLiteral("Modo de Operação:")),
        flag(QStringLiteral("ckConsListaZPT2"), true, false,
            QStringLiteral("Consulta Lista Cadastral")),
        flag(QStringLiteral("ckConsHorarioZPT2"), true, false,
            QStringLiteral("Consulta Tabela de Horários")),
        flag(QStringLiteral("ckConsSinaleiroZPT2"), true, false,
            QStringLiteral("Consulta Sinaleiros")),
    };
}

QList<SettingSpec> transientSettings()
{
    return {
        transient(index(QStringLiteral("cbTerminal"), 0, 0,
            { QStringLiteral("Terminal 1"), QStringLiteral("Terminal 2") },
            QStringLiteral("Enviar dados ao Terminal"))),
        transient(flag(QStringLiteral("ckHabTer1"), true, true,
            QStringLiteral("Habilitar Terminal 1"))),
        transient(flag(QStringLiteral("ckHabTer2"), false, false,
            QStringLiteral("Habilitar Terminal 2"))),
        transient(text(QStringLiteral("edEquipamento"), {}, QStringLiteral("1"), 0,
            QStringLiteral("Número do Equipamento:"))),
        transient(text(QStringLiteral("edEquipamento2"), {}, QStringLiteral("2"), 0,
            QStringLiteral("Número do Equipamento:"))),
        transient(text(QStringLiteral("edNumeroTerminal"), {}, QStringLiteral("01"), 2,
            QStringLiteral("Número do Terminal"))),
        transient(text(QStringLiteral("edIPLocal"), {}, {}, 15)),
        transient(text(QStringLiteral("edPortaTCP"), {}, QStringLiteral("2050"), 0,
            QStringLiteral("Porta do Computador"))),
        transient(text(QStringLiteral("edPortaTeminal"), {}, QStringLiteral("2051"), 0,
            QStringLiteral("Porta do Terminal"))),
        transient(index(QStringLiteral("cbEstado"), 0, 0,
            { QStringLiteral("Liberado"), QStringLiteral("Controlado"),
                QStringLiteral("Travado") },
            QStringLiteral("Status do Acesso:"))),
        // The release direction list of the "Liberação" frame.
        transient(index(QStringLiteral("cbSentido"), 0, 0,
            { QStringLiteral("Entrada e Saida"), QStringLiteral("Entrada"),
                QStringLiteral("Saída") })),
        transient(text(QStringLiteral("edNumTicket"), {}, QStringLiteral("0000000000000001"))),
        transient(flag(QStringLiteral("ckMsgPadrao"), false, false,
            QStringLiteral("Utilizar Mensagem Padrão"))),
        // Display only: set by a parameter reply, never sent.
        transient(flag(QStringLiteral("ckBioTerminal"), false, false,
            QStringLiteral("Biometria no Terminal"))),
        // Outputs shown on the pages.
        transient(text(QStringLiteral("lbOnline"), {}, {})),
        transient(text(QStringLiteral("lbNumTerminal"), {}, QStringLiteral("0"))),
        transient(text(QStringLiteral("lbPorta"), {}, QStringLiteral("0"))),
        transient(text(QStringLiteral("lbStatusPorta"), {}, {})),
        transient(text(QStringLiteral("lbLCD"), {}, {})),
        transient(text(QStringLiteral("lblVerFirmware"), {}, QStringLiteral("2.2.XX"))),
        transient(text(QStringLiteral("lbVersaoPC"), {}, {})),
        transient(text(QStringLiteral("lbVersaoWeb"), {}, {})),
        transient(text(QStringLiteral("lbRevGrau"), {}, QStringLiteral("- Desativado"))),
        transient(text(QStringLiteral("lbNumTabela"), {}, QStringLiteral(" 0 "))),
        // The start/stop button's caption is the running state of communication.
        transient(text(QStringLiteral("btIniciar"), {}, QStringLiteral("Iniciar Comunicação"))),
        // "Apagar Digitais": which IDs the fingerprint tool deletes.
        transient(flag(QStringLiteral("rbRemoverID"), false, false,
            QStringLiteral("Remover somente a ID:"))),
        transient(flag(QStringLiteral("rbRemoverTxt"), false, false,
            QStringLiteral("Remover todas as IDs"))),
        transient(flag(QStringLiteral("rbRemoverDir"), false, false,
            QStringLiteral("Remover todas as IDs"))),
        transient(text(QStringLiteral("edRemoverID"), {}, {}, 10)),
        // Where the operator left the connected terminals' window, "x,y,width,height": kept
        // in the window places' file, not in Config.ini.
        transient(text(WindowPlaces::kTerminalsWindow, {}, {})),
    };
}

// Frames, pages, labels and buttons whose visibility or enabled state the rules change.
QList<SettingSpec> elements()
{
    return {
        element(QStringLiteral("gbStatusPorta"), QStringLiteral("Ultimo Status Recebido")),
        element(QStringLiteral("gbContadorDisplay"), QStringLiteral("Contador do Display")),
        element(QStringLiteral("gbContador"), QStringLiteral("Contador")),
        element(QStringLiteral("gbResetarContadores"), QStringLiteral("Resetar Contadores")),
        element(QStringLiteral("gbFechadura"), QStringLiteral("Controle de Fechadura")),
        element(QStringLiteral("gbLiberacaoBraco"), QStringLiteral("Liberação do Braço ")),
        element(QStringLiteral("gbZPT2"), QStringLiteral("ZPT2")),
        element(QStringLiteral("tsListaOffline"), QStringLiteral("Lista Offline")),
        element(QStringLiteral("tsHorarios"), QStringLiteral("Horários")),
        element(QStringLiteral("tsSinaleiros"), QStringLiteral("Sinaleiros")),
        element(QStringLiteral("tsSAT"), QStringLiteral("SAT")),
        element(QStringLiteral("gbColetaZPT"), QStringLiteral("Coletar Registros")),
        element(QStringLiteral("gbColetaZPT2"), QStringLiteral("Coleta ZPT ")),
        element(QStringLiteral("gbRevista"), QStringLiteral("Revista")),
        element(QStringLiteral("gbExpedirTicket"), QStringLiteral("Expedir Ticket")),
        element(QStringLiteral("gbRotate"), QStringLiteral("Rotacionamento de Digital")),
        element(QStringLiteral("lbSentidoEntrada"), QStringLiteral("Sentido da Entrada:")),
        element(QStringLiteral("lbDigitos"), QStringLiteral("Dígitos Crachá de Barras:")),
        element(QStringLiteral("lbPadrao"), QStringLiteral("Padrão Código de Barras:")),
        element(QStringLiteral("lbIdentifica"), QStringLiteral("Identificação Biométrica:")),
        element(QStringLiteral("lbTerminal"), QStringLiteral("Enviar dados ao Terminal")),
        element(QStringLiteral("lbIP"), QStringLiteral("Endereço IP do Coletor")),
        element(QStringLiteral("lbNumeroTerminal"), QStringLiteral("Número do Terminal")),
        element(QStringLiteral("btnIPColetor"), QStringLiteral("Verif. IP no Terminal")),
        element(QStringLiteral("pnSerial")),
        element(QStringLiteral("pnEthernet")),
        element(QStringLiteral("btnAbrirTxt"), QStringLiteral("Abrir TXT")),
        element(QStringLiteral("btnExecutarDigital"), QStringLiteral("Executar")),
        element(QStringLiteral("lbTxt"), QStringLiteral("listadas no Txt")),
        element(QStringLiteral("lbDir"),
            QStringLiteral("Presentes no módulo\ne Ausentes na Pasta \nDigitais")),
    };
}

} // namespace

namespace SettingsCatalog {

const QStringList &terminalModels()
{
    static const QStringList models { QStringLiteral("Catraca ZPT"),
        QStringLiteral("Terminal ZPT"), QStringLiteral("Catraca ZPT II"),
        QStringLiteral("Totem ZPT"), QStringLiteral("Terminal Vexa"),
        QStringLiteral("Terminal ZPT II") };
    return models;
}

void declareAll(Settings &settings)
{
    for (const SettingSpec &spec : storedSettings())
        settings.declare(spec);
    for (const SettingSpec &spec : transientSettings())
        settings.declare(spec);
    for (const SettingSpec &spec : elements())
        settings.declare(spec);
    settings.declareExclusiveGroup(
        { QStringLiteral("rbAntiH"), QStringLiteral("rbHorario"), QStringLiteral("rbAmbos") });
    settings.declareExclusiveGroup({ QStringLiteral("rbContAntiH"), QStringLiteral("rbContH"),
        QStringLiteral("rbContAmbos") });
    settings.declareExclusiveGroup({ QStringLiteral("rbRemoverID"),
        QStringLiteral("rbRemoverTxt"), QStringLiteral("rbRemoverDir") });
    // The frame of the fingerprint rotation is a hidden service function.
    settings.setVisible(QStringLiteral("gbRotate"), false);
}

const QStringList &configReadOrder()
{
    static const QStringList order = [] {
        QStringList keys;
        for (const SettingSpec &spec : storedSettings())
            keys.append(spec.name);
        return keys;
    }();
    return order;
}

const QStringList &configNewFileOrder()
{
    static const QStringList order = [] {
        QStringList keys = configReadOrder();
        auto moveAfter = [&keys](const QString &key, const QString &anchor) {
            keys.removeOne(key);
            keys.insert(keys.indexOf(anchor) + 1, key);
        };
        moveAfter(QStringLiteral("cbTipoFecha"), QStringLiteral("cbSentidoEntrada"));
        moveAfter(QStringLiteral("ckSencPrinc"), QStringLiteral("ckBio"));
        moveAfter(QStringLiteral("ckSencSec"), QStringLiteral("ckSencPrinc"));
        moveAfter(QStringLiteral("ckCofreColetor"), QStringLiteral("ckSencSec"));
        keys.removeOne(QStringLiteral("ckBarras2"));
        keys.insert(keys.indexOf(QStringLiteral("cbBarras2")), QStringLiteral("ckBarras2"));
        return keys;
    }();
    return order;
}

} // namespace SettingsCatalog
