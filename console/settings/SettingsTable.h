#pragma once

// Every setting of the console's main window, declared once: its name (the control name the
// terminals' documentation and Config.ini use), then what it holds, as an expression of the
// catalogue's builders (see SettingsCatalog.cpp):
//   text(missing, initial, maxLength = 0, caption = {})
//   index(missing, initial, entries, caption = {})
//   integer(missing, initial, minimum, maximum)
//   flag(missing, initial, caption)
//   element(caption = {})
// SettingKey.h expands these lists into the keys (Key::ckTeclado); the catalogue expands them
// into the declarations. Adding a setting is adding its line here.
//
// Comments inside the lists are block comments: a line comment would swallow the line that
// the continuation joins to it.

// Kept in the CONFIGS section of Config.ini, read in this order.
#define ZPT_STORED_SETTINGS(X)                                                                     \
    X(edLinha1, sentInField(text(u"LINHA1"_s, u"LINHA 1"_s, 16)))                                  \
    X(edLinha2, sentInField(text(u"LINHA2"_s, u"LINHA 2"_s, 16)))                                  \
    X(edArquivo, text({}, {}, 0, u"Carregar Arquivo (*.hex)"_s))                                   \
    X(edLocalBackup, text({}, {}, 0, u"Pasta com o Local das digitais"_s))                         \
    X(edSenha, sentInField(text({}, u"480917"_s, 6, u"Senha do Equipamento:"_s)))                  \
    X(EdDigitos, text({}, u"10"_s, 2, u"Dígitos Crachá de Barras:"_s))                             \
    X(cbPadrao, index(0, 0, { u"2 de 5"_s, u"3 de 9"_s }, u"Padrão Código de Barras:"_s))          \
    X(cbSentidoEntrada,                                                                            \
        index(0, 0, { u"Direita p/ Esquerda"_s, u"Esquerda p/ Direita"_s },                        \
            u"Sentido da Entrada:"_s))                                                             \
    X(ckTeclado, flag(true, true, u"Habilita Teclado"_s))                                          \
    X(ckBarras, flag(true, true, u"Habilita Barras"_s))                                            \
    X(ckProx, flag(true, false, u"Habilita C. Prox. 1"_s))                                         \
    X(ckBio, flag(true, false, u"Habilita Leitor Bio."_s))                                         \
    X(cbTeclado, index(0, 0, kReaderModes))                                                        \
    X(cbBarras, index(0, 0, kBarcodeModes))                                                        \
    X(cbProx, index(0, 0, kReaderModes))                                                           \
    X(cbBio, index(0, 0, kReaderModes))                                                            \
    X(edIP, text({}, {}, 15, u"Endereço IP do Coletor"_s))                                         \
    /* Release and relay times travel as two digits. */                                            \
    X(edTempoGiro, text(u"5"_s, u"5"_s, 2))                                                        \
    X(edTempoRele, text(u"10"_s, u"10"_s, 2, u"Tempo (seg.)"_s))                                   \
    X(edtTempoFecha, text(u"10"_s, u"10"_s, 2))                                                    \
    X(cbTipoFecha, index(0, 0, { u"Eletromecânica"_s, u"Eletromagnética"_s }))                     \
    X(ckSencPrinc, flag(true, false, u"Habilitar Sensor de Porta Principal"_s))                    \
    X(ckSencSec, flag(true, false, u"Habilitar Sensor de Porta Secundária"_s))                     \
    X(cbTipoTeminal, index(0, -1, SettingsCatalog::terminalModels(), u"Tipo de Terminal"_s))       \
    X(cbMemCheia, index(1, 0, { u"Liberado"_s, u"Travado"_s }))                                    \
    X(edTempoAcesso, text(u"10"_s, u"10"_s, 2))                                                    \
    X(ckCofreColetor, flag(false, false, u"Habilita Cofre Coletor"_s))                             \
    X(cbIdentifica, index(0, 0, { u"Terminal"_s, u"Computador"_s }))                               \
    X(edMsg1, sentInField(text(u"LINHA 1"_s, {}, 16)))                                             \
    X(edMsg2, sentInField(text(u"LINHA 2"_s, {}, 16)))                                             \
    X(edMsgTempo, text(u"3"_s, u"3"_s, 2))                                                         \
    X(edTimeOut, text(u"2"_s, u"3"_s, 2, u"Aguardo do Software:"_s))                               \
    X(ckCofreBurro, flag(false, false, u"Hab. Cofre Burro"_s))                                     \
    X(cbInterface, index(0, 0, { u"Serial"_s, u"Ethernet"_s }))                                    \
    X(rbAntiH, flag(false, false, u"Giro Anti-Horário"_s))                                         \
    X(rbHorario, flag(false, true, u"Giro Horário"_s))                                             \
    X(rbAmbos, flag(true, false, u"Ambos"_s))                                                      \
    X(ckLiberaGiro, flag(false, false, u"Giro Liberado "_s))                                       \
    X(ckSensorCofre, flag(false, false, u"Sensor de Funil"_s))                                     \
    X(ckProx2, flag(true, false, u"Habilita C. Prox. 2"_s))                                        \
    X(cbProx2, index(0, 0, kReaderModes))                                                          \
    X(rbContAntiH, flag(false, true, u"Anti-Horário"_s))                                           \
    X(rbContH, flag(false, false, u"Horário"_s))                                                   \
    X(rbContAmbos, flag(true, false, u"Ambos"_s))                                                  \
    X(ckContador, flag(false, false, u"Habilita Contador"_s))                                      \
    X(ckTotem, flag(false, false, u"Totem com Cofre"_s))                                           \
    X(cbBarras2, index(0, 0, kBarcodeModes))                                                       \
    X(ckBarras2, flag(true, false, u"Habilita Barras 2"_s))                                        \
    X(cbRevTipo, index(0, 0, { u"Liberado"_s, u"Bloqueado"_s }))                                   \
    X(edRevGrau, integer(0, 0, 0, 99))                                                             \
    X(edTempoRevista, text(u"5"_s, u"05"_s, 2))                                                    \
    X(ckBio2ZPT2, flag(true, false, u"Habilita Leitor Bio.2"_s))                                   \
    X(cbBio2ZPT2, index(0, 0, kReaderModes))                                                       \
    X(cbPictoEsqZPT2, index(0, 0, { u"Vermelho"_s, u"Verde"_s }, u"Pictograma Esquerda:"_s))       \
    X(cbPictoDirZPT2, index(0, 0, { u"Vermelho"_s, u"Verde"_s }, u"Pictograma Direita:"_s))        \
    X(cbOpZPT2, index(0, 0, { u"Ambos"_s, u"Online"_s, u"Offline"_s }, u"Modo de Operação:"_s))    \
    X(ckConsListaZPT2, flag(true, false, u"Consulta Lista Cadastral"_s))                           \
    X(ckConsHorarioZPT2, flag(true, false, u"Consulta Tabela de Horários"_s))                      \
    X(ckConsSinaleiroZPT2, flag(true, false, u"Consulta Sinaleiros"_s))

// Start from their initial value at every run; never in Config.ini.
#define ZPT_TRANSIENT_SETTINGS(X)                                                                  \
    X(cbTerminal,                                                                                  \
        index(0, 0, { u"Terminal 1"_s, u"Terminal 2"_s }, u"Enviar dados ao Terminal"_s))          \
    X(ckHabTer1, flag(true, true, u"Habilitar Terminal 1"_s))                                      \
    X(ckHabTer2, flag(false, false, u"Habilitar Terminal 2"_s))                                    \
    X(edEquipamento, text({}, u"1"_s, 0, u"Número do Equipamento:"_s))                             \
    X(edEquipamento2, text({}, u"2"_s, 0, u"Número do Equipamento:"_s))                            \
    X(edNumeroTerminal, text({}, u"01"_s, 2, u"Número do Terminal"_s))                             \
    X(edIPLocal, text({}, {}, 15))                                                                 \
    X(edPortaTCP, text({}, u"2050"_s, 0, u"Porta do Computador"_s))                                \
    X(edPortaTeminal, text({}, u"2051"_s, 0, u"Porta do Terminal"_s))                              \
    X(cbEstado,                                                                                    \
        index(0, 0, { u"Liberado"_s, u"Controlado"_s, u"Travado"_s }, u"Status do Acesso:"_s))     \
    /* The release direction list of the "Liberação" frame. */                                   \
    X(cbSentido, index(0, 0, { u"Entrada e Saida"_s, u"Entrada"_s, u"Saída"_s }))                  \
    X(edNumTicket, text({}, u"0000000000000001"_s))                                                \
    X(ckMsgPadrao, flag(false, false, u"Utilizar Mensagem Padrão"_s))                              \
    /* Display only: set by a parameter reply, never sent. */                                      \
    X(ckBioTerminal, flag(false, false, u"Biometria no Terminal"_s))                               \
    /* Outputs shown on the pages. */                                                              \
    X(lbOnline, text({}, {}))                                                                      \
    X(lbNumTerminal, text({}, u"0"_s))                                                             \
    X(lbPorta, text({}, u"0"_s))                                                                   \
    X(lbStatusPorta, text({}, {}))                                                                 \
    X(lbLCD, text({}, {}))                                                                         \
    X(lblVerFirmware, text({}, u"2.2.XX"_s))                                                       \
    X(lbVersaoPC, text({}, {}))                                                                    \
    X(lbVersaoWeb, text({}, {}))                                                                   \
    X(lbRevGrau, text({}, u"- Desativado"_s))                                                      \
    X(lbNumTabela, text({}, u" 0 "_s))                                                             \
    /* The start/stop button's caption is the running state of communication. */                   \
    X(btIniciar, text({}, u"Iniciar Comunicação"_s))                                               \
    /* "Apagar Digitais": which IDs the fingerprint tool deletes. */                               \
    X(rbRemoverID, flag(false, false, u"Remover somente a ID:"_s))                                 \
    X(rbRemoverTxt, flag(false, false, u"Remover todas as IDs"_s))                                 \
    X(rbRemoverDir, flag(false, false, u"Remover todas as IDs"_s))                                 \
    X(edRemoverID, text({}, {}, 10))                                                               \
    /* Where the operator left the connected terminals' window, "x,y,width,height": kept */        \
    /* in the window places' file, not in Config.ini. */                                           \
    X(JanelaTerminais, text({}, {}))

// Frames, pages, labels and buttons whose visibility or enabled state the rules change.
#define ZPT_ELEMENTS(X)                                                                            \
    X(gbStatusPorta, element(u"Ultimo Status Recebido"_s))                                         \
    X(gbContadorDisplay, element(u"Contador do Display"_s))                                        \
    X(gbContador, element(u"Contador"_s))                                                          \
    X(gbResetarContadores, element(u"Resetar Contadores"_s))                                       \
    X(gbFechadura, element(u"Controle de Fechadura"_s))                                            \
    X(gbLiberacaoBraco, element(u"Liberação do Braço "_s))                                         \
    X(gbZPT2, element(u"ZPT2"_s))                                                                  \
    X(tsListaOffline, element(u"Lista Offline"_s))                                                 \
    X(tsHorarios, element(u"Horários"_s))                                                          \
    X(tsSinaleiros, element(u"Sinaleiros"_s))                                                      \
    X(tsSAT, element(u"SAT"_s))                                                                    \
    X(gbColetaZPT, element(u"Coletar Registros"_s))                                                \
    X(gbColetaZPT2, element(u"Coleta ZPT "_s))                                                     \
    X(gbRevista, element(u"Revista"_s))                                                            \
    X(gbExpedirTicket, element(u"Expedir Ticket"_s))                                               \
    X(gbRotate, element(u"Rotacionamento de Digital"_s))                                           \
    X(lbSentidoEntrada, element(u"Sentido da Entrada:"_s))                                         \
    X(lbDigitos, element(u"Dígitos Crachá de Barras:"_s))                                          \
    X(lbPadrao, element(u"Padrão Código de Barras:"_s))                                            \
    X(lbIdentifica, element(u"Identificação Biométrica:"_s))                                       \
    X(lbTerminal, element(u"Enviar dados ao Terminal"_s))                                          \
    X(lbIP, element(u"Endereço IP do Coletor"_s))                                                  \
    X(lbNumeroTerminal, element(u"Número do Terminal"_s))                                          \
    X(btnIPColetor, element(u"Verif. IP no Terminal"_s))                                           \
    X(pnSerial, element())                                                                         \
    X(pnEthernet, element())                                                                       \
    X(btnAbrirTxt, element(u"Abrir TXT"_s))                                                        \
    X(btnExecutarDigital, element(u"Executar"_s))                                                  \
    X(lbTxt, element(u"listadas no Txt"_s))                                                        \
    X(lbDir, element(u"Presentes no módulo\ne Ausentes na Pasta \nDigitais"_s))
